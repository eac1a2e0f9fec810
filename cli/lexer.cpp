#include "cli/lexer.h"

namespace vorbel::script {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads a quoted part starting after its opening quote; false when it never closes.
bool ReadQuoted(const std::string& line, size_t& i, std::string& out) {
  while (i < line.size()) {
    char d = line[i++];
    if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
      out += line[i++];
    } else if (d == '"') {
      return true;
    } else {
      out += d;
    }
  }
  return false;
}

}  // namespace

std::optional<std::vector<Word>> SplitLine(const std::string& line, std::string& error) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    Word w;
    w.quoted = line[i] == '"';
    // A word runs to the next blank; quoted parts inside it may hold blanks (name="a b").
    while (i < line.size() && !IsBlank(line[i])) {
      if (line[i] == '"') {
        ++i;
        if (!ReadQuoted(line, i, w.text)) {
          error = "unterminated quote";
          return std::nullopt;
        }
      } else {
        w.text += line[i++];
      }
    }
    words.push_back(std::move(w));
  }
  return words;
}

}  // namespace vorbel::script
