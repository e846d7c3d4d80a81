// Whether windows plughost shows can reach a person: false under Wine's
// null display driver (windows exist, nobody sees them: tools/plughost.sh
// runs there when no X display answers) and when no display driver loads
// at all. Called before `config` shows a window a person must answer.
#pragma once
#include <string>

// True when a person can see this process's windows; else false with the
// reason in why.
bool screen_for_people(std::string& why);

// Why a window the host needs (a filter object's) could not be made: the
// missing display when that is the cause, else a guess.
std::string why_no_window();
