#pragma once

#include <future>

namespace host {

// How work handed off the frame loop (font and picture atlases, sound synthesis) runs: on a
// thread of its own on the desktop; in the browser, which gives the program no threads, deferred
// to the first wait for its result (a thread that cannot start would leave that wait hanging).
std::launch WorkerLaunch();

}  // namespace host
