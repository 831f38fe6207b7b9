// How the programs with windows end when the session asks them to.
#pragma once

namespace platform {

// From now on SIGTERM (the session ending, `kill`), SIGHUP (the terminal going away) and
// SIGINT (Ctrl+C in the terminal that started the program) end the event loops: exec()
// returns 128 + the signal's number and the program closes down as after its last window,
// so a conversion is stopped by the encoder's own stop rather than cut off mid-write. Call
// once, after the application object exists.
void EndOnTerminationSignals();

}  // namespace platform
