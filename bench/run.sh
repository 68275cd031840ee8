#!/usr/bin/env bash
# Runs the benchmarks from a build folder made with -DFABULA_BENCH=ON (argument: that folder).
# The OpenGL runs and the real-loop idle measurement need an X display; Xvfb is started if none.
set -euo pipefail
build="${1:?usage: bench/run.sh BUILD_DIR}"
bin="$build/bench/bench_display"
[[ -x "$bin" ]] || { echo "bench: $bin not built (configure with -DFABULA_BENCH=ON)" >&2; exit 1; }

xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  Xvfb :99 -screen 0 1920x1440x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:99
  sleep 1
fi
export SDL_AUDIODRIVER=dummy
# Mesa under Xvfb: the llvmpipe rasteriser with two threads, as the targets assume.
export LP_NUM_THREADS=2

echo "== engine overhead: display tree (a) vs bare SDL calls (b), 750x1334, 46 objects"
SDL_VIDEODRIVER=dummy "$bin" frame software 300
SDL_VIDEODRIVER=x11 "$bin" frame opengl 300 || echo "bench: no OpenGL renderer here"
echo "== update step alone"
SDL_VIDEODRIVER=dummy "$bin" update 3000
echo "== real loop CPU use, 10 s each"
SDL_VIDEODRIVER=x11 "$bin" idle 10
SDL_VIDEODRIVER=x11 "$bin" busy 10
echo "== scroll view with 15 thumbnails while it scrolls"
SDL_VIDEODRIVER=dummy "$build/bench/bench_widgets" scroll software 900
echo "== jigsaw board: cutter plus masks at level 5, then the board while a piece is dragged and at rest, changed areas vs whole redraws (750x1334, 1536x2048)"
board="$build/bench/bench_board"
for dev in "750 1334" "1536 2048"; do
  SDL_VIDEODRIVER=dummy "$board" cut software 30 $dev
  SDL_VIDEODRIVER=x11 "$board" cut opengl 30 $dev || echo "bench: no OpenGL renderer here"
  SDL_VIDEODRIVER=dummy "$board" frame software 600 $dev
  SDL_VIDEODRIVER=dummy "$board" rest software 600 $dev
  SDL_VIDEODRIVER=x11 "$board" frame opengl 600 $dev || echo "bench: no OpenGL renderer here"
done
echo "== menus: building the choice screen, cold start to the first splash frame, peak memory of a session"
SDL_VIDEODRIVER=dummy "$build/bench/bench_menus" choice 50
SDL_VIDEODRIVER=dummy "$build/bench/bench_menus" coldstart
SDL_VIDEODRIVER=dummy "$build/bench/bench_menus" memory
echo "== engine capture and masks: 35 pieces of 200x280 device pixels"
SDL_VIDEODRIVER=dummy "$build/bench/bench_capture" software 30
SDL_VIDEODRIVER=x11 "$build/bench/bench_capture" opengl 30 || echo "bench: no OpenGL renderer here"
echo "== picture book: opening a tale scene, the update step, peak memory reading the tale twice"
SDL_VIDEODRIVER=dummy "$build/bench/bench_tale" open 750 1334
SDL_VIDEODRIVER=dummy "$build/bench/bench_tale" step 300
SDL_VIDEODRIVER=dummy "$build/bench/bench_tale" memory
echo "== promotions screen: the feed's answer on the loopback to the first banner drawn"
SDL_VIDEODRIVER=dummy "$build/bench/bench_shop" 30
echo "== photo puzzle: a 24 MP photo to the level popup, the photo's cut at level 5, peak memory of the way"
SDL_VIDEODRIVER=dummy "$build/bench/bench_photo" popup 10
SDL_VIDEODRIVER=dummy "$build/bench/bench_photo" cut 20 750 1334
SDL_VIDEODRIVER=dummy "$build/bench/bench_photo" memory
echo "== read-along: stretching a scene's narration, drawing its text with a lit sentence (750x1334, 1536x2048)"
SDL_VIDEODRIVER=dummy "$build/bench/bench_readalong" stretch 20
for dev in "750 1334" "1536 2048"; do
  SDL_VIDEODRIVER=dummy "$build/bench/bench_readalong" draw 600 $dev
done
echo "== memory: a real window from start-up through a 35-piece board solved (the renderer the app picks, then OpenGL), headless 2048x2732, 100 rounds"
SDL_VIDEODRIVER=x11 "$build/bench/bench_memory" window
SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl "$build/bench/bench_memory" window || echo "bench: no OpenGL renderer here"
SDL_VIDEODRIVER=dummy "$build/bench/bench_memory" headless 2048 2732
SDL_VIDEODRIVER=dummy "$build/bench/bench_memory" rounds 100
echo "== the board at level 5 in the real window loop: CPU share at rest and while a piece is dragged"
SDL_VIDEODRIVER=x11 "$build/bench/bench_memory" loop 10
