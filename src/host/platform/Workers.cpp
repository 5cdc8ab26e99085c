/*
 * Picks the launch policy that gives each job its own thread.
 */
#include "host/platform/Workers.h"

namespace host {

std::launch WorkerLaunch() {
    return std::launch::async;
}

}  // namespace host
