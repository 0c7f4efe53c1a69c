#pragma once

// How korvane-host says it cannot do what it was asked, each form spelled
// once.

#include <string>
#include <string_view>

namespace host {

// Prints the message and a newline on standard error.
void say(std::string_view message);

// Says why the command could not run; returns its exit status, 2.
int couldNotRun(std::string_view message);

// "cannot write PATH: reason", with the system's reason for errno when none
// is given.
std::string cannotWrite(std::string_view path, std::string_view reason);
std::string cannotWrite(std::string_view path);

// A time in seconds as printf's FORMAT writes it ("%g", "%.2f").
std::string secondsText(double seconds, const char* format);

}  // namespace host
