// The terminal a program started from, for its command-line answers.
#pragma once

namespace platform {

// On Windows the program is a window program and has no console of its own: when it was started
// from a console, its standard output and error go there (unless they are redirected already),
// so that --help, --version and command-line mistakes can be read. Elsewhere nothing to do.
void attachParentConsole();

} // namespace platform
