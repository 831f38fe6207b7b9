// The program's version: the about window shows it, the update check compares against it and
// stampora-cli --version prints it.
#pragma once

inline constexpr const char* kProgramVersion = "5.2";
