#pragma once

namespace host {

// Where the player's files are kept for good once written. On the desktop the operating system
// keeps them, so this does nothing. In the browser they are written to memory and copied to
// IndexedDB by this: each call starts a copy at once (one already under way is followed by
// another), and the page starts one when it is hidden; a tab without the store's lock copies
// nothing.
class FileSync {
public:
    // Files under the user's data or configuration folder changed (a store commit, settings).
    static void Changed();
};

}  // namespace host
