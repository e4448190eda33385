// Descriptors 0, 1 and 2 held open from the start. A program started with one of them closed
// would hand that number to the next file or connection it opens, and console text meant for
// the standard error would land inside it.
#pragma once

namespace loftan {

// Opens /dev/null on each of the three standard descriptors that is closed. Each executable's
// main calls it first, before anything opens a file or a connection.
void OpenStandardStreams();
// Whether descriptor fd (0, 1 or 2) was closed when OpenStandardStreams ran.
bool StandardStreamWasClosed(int fd);

}  // namespace loftan
