// Splitting a script line into words: blanks separate words, "..." may hold blanks
// (\" and \\ escape inside), # starts a comment outside quotes.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vorbel::script {

struct Word {
  std::string text;
  bool quoted = false;
};

// The words of one line; nullopt with `error` set for an unterminated quote.
std::optional<std::vector<Word>> SplitLine(const std::string& line, std::string& error);

}  // namespace vorbel::script
