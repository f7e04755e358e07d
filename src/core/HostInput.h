#pragma once
// Turning what a user typed into a host field into a host name (and a user or path).

#include <string>

// Trims `text`; a web address becomes its server name (its path goes to `user`), and
// "user@host", "Name <user@host>" or "[user@host]" become the host (the user part goes to
// `user`, empty without "@"). Returns false when nothing but blanks was typed.
bool NormalizeHostInput(std::string& text, std::string* user = nullptr);
