// Scene parameters: typed reads across the number types, text and callables.
#include "engine/scene/params.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using engine::SceneParams;

// Without a fallback, get gives an empty result for a missing name or a type that does not fit;
// with one, it gives the fallback in both cases.
TEST(SceneParams, NumbersReadAsAnyNumberTypeAndOtherTypesDoNot) {
  SceneParams p{{"rows", 4}, {"scale", 1.5}, {"flag", true}, {"puzzleId", "custom"}};
  EXPECT_EQ(p.get<int>("rows"), 4);
  EXPECT_EQ(p.get<double>("rows"), 4.0);
  // Reading a fraction as an int cuts it off: 1.5 gives 1.
  EXPECT_EQ(p.get<int>("scale"), 1);
  EXPECT_EQ(p.get<float>("scale"), 1.5f);
  EXPECT_EQ(p.get<int>("flag"), 1);
  EXPECT_FALSE(p.get<int>("puzzleId"));  // a text is not a number
  EXPECT_FALSE(p.get<int>("missing"));
  EXPECT_EQ(p.get<int>("missing", 7), 7);
  EXPECT_EQ(p.get<std::string>("puzzleId"), "custom");
  EXPECT_EQ(p.get("puzzleId", ""), "custom");
  EXPECT_EQ(p.get("rows", "none"), "none");  // a number is not a text
}

TEST(SceneParams, TextGivesNumbersAndTextAlike) {
  SceneParams p{{"puzzleId", 12}, {"level", 2.5}, {"layout", std::string("layout4x4.xml")}};
  EXPECT_EQ(p.text("puzzleId"), "12");
  // The shortest form is expected; std::to_string would give "2.500000".
  EXPECT_EQ(p.text("level"), "2.5");
  EXPECT_EQ(p.text("layout"), "layout4x4.xml");
  EXPECT_EQ(p.text("missing"), "");
}

TEST(SceneParams, LiteralsAreCopiedNotPointedTo) {
  SceneParams p;
  {
    std::string temp = "horizontal";
    // The text changes and then goes out of scope, so a stored pointer could not still read
    // "horizontal".
    p.set("orientation", temp.c_str());
    temp = "overwritten";
  }
  EXPECT_EQ(p.get<std::string>("orientation"), "horizontal");
}

TEST(SceneParams, CallablesAreCalledByName) {
  int n = 0;
  SceneParams p;
  p.set("handler", [&] { ++n; });
  p.set("listener", std::function<void()>([&] { n += 10; }));
  p.set("message", "¿Seguro?");
  EXPECT_TRUE(p.call("handler"));
  EXPECT_TRUE(p.call("listener"));
  // The result tells whether something was called: a text under that name and a missing name both
  // give false.
  EXPECT_FALSE(p.call("message"));
  EXPECT_FALSE(p.call("missing"));
  // 1 from the lambda and 10 from the std::function: each ran exactly once.
  EXPECT_EQ(n, 11);
}

}  // namespace
