// Small text helpers shared by every subsystem. Texts are 8-bit (code page 1252) bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// base raised to exponent through logarithms; 0 when base is 0 (negative bases unsupported).
double Power(double base, double exponent);

// 1-based position of the (n+1)-th occurrence of separator in text; 0 when there are fewer.
// pendingEvents, when given, runs once per step so a long scan keeps a window painting.
int SeparatorPosition(int n, std::string_view separator, std::string_view text,
                      const std::function<void()>& pendingEvents = {});

// The n-th field (from 0) of text split at separator.
std::string Field(std::string_view text, char separator, int n);

// The text after the (n+1)-th separator; empty when there is no such separator.
std::string Rest(std::string_view text, char separator, int n);

// Appends the parts between separators; the end of text counts as a final separator.
void Split(std::string_view text, std::string_view separator, std::vector<std::string>& list);

// ASCII-only case folding, as the game's names are compared.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
bool StartsWithText(std::string_view text, std::string_view prefix);
bool EndsWithText(std::string_view text, std::string_view suffix);

// Blanks (space and control characters) removed at both ends.
std::string Trim(std::string_view text);

}  // namespace korvane
