/*
 * Picks deferred launch: get() or wait() runs the job in the calling thread.
 */
#include "host/platform/Workers.h"

namespace host {

std::launch WorkerLaunch() {
    return std::launch::deferred;
}

}  // namespace host
