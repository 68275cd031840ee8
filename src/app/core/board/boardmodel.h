// The jigsaw board's rules apart from its drawing: the homes and whose they are, the reach
// within which a dropped piece snaps, homes taken, pieces placed and completion. The board
// screen moves the pictures; this says where they go.
#pragma once

#include <vector>

#include "engine/display/object.h"

namespace fabula {

class BoardModel {
 public:
  struct Home {
    double x = 0, y = 0;  // board coordinates of the home's centre
    int owner = 0;        // the piece that belongs there
  };
  enum class Outcome {
    Missed,     // no home within reach: the piece stays where it fell
    Blocked,    // the first home within reach is taken: it stays too, no other is tried
    WrongHome,  // it snaps onto another piece's home and can be lifted again
    Placed,     // it snaps onto its own home and stays for good
  };
  struct Drop {
    Outcome outcome = Outcome::Missed;
    int home = 0;  // the home it snaps to or is blocked by, from 1
  };

  // Pieces are numbered 1 .. pieces; homes are numbered from 1 in the order given.
  BoardModel() = default;
  BoardModel(std::vector<Home> homes, int pieces);

  // A loose piece let go with its centre at (x, y): the first home, in order, nearer than
  // `reach`, when no piece stands on it.
  Drop drop(int piece, double x, double y, double reach);
  // The piece picked up: it leaves the home it stood on. A placed piece cannot be moved.
  void lift(int piece);
  // The piece loose again even when placed, as on a fresh board.
  void release(int piece);
  bool canMove(int piece) const { return valid(piece) && !placed_[index(piece)]; }

  bool placed(int piece) const { return valid(piece) && placed_[index(piece)]; }
  int homeTaken(int piece) const { return valid(piece) ? taken_[index(piece)] : 0; }
  int pieces() const { return static_cast<int>(placed_.size()); }
  const std::vector<Home>& homes() const { return homes_; }
  // Every piece placed (and there is at least one).
  bool complete() const;

 private:
  bool valid(int piece) const { return piece >= 1 && piece <= pieces(); }
  static size_t index(int piece) { return static_cast<size_t>(piece - 1); }

  std::vector<Home> homes_;
  std::vector<bool> placed_;
  std::vector<int> taken_;  // per piece: the home it stands on, 0 for none
};

// A piece's box (centre and size, board coordinates) over the tray's: it goes back into the
// tray when let go there. Touching edges count.
bool overlapsTray(engine::Point centre, double width, double height, const engine::Rect& tray);

}  // namespace fabula
