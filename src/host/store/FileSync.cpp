#include "host/store/FileSync.h"

namespace host {

void FileSync::Changed() {}

}  // namespace host
