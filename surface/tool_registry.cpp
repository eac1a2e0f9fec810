// The tool registry: exact tool names to their press, move, release and right-press branches.
#include <stdexcept>

#include "surface/zelDrawImage.h"

namespace vorbel {

void RegisterToolFamilies(TToolRegistry& reg);  // tool_families.cpp

namespace {
// An empty handler leaves the slot alone. A filled slot is never overwritten: a second branch
// throws, so the result can't depend on registration order.
void Merge(TToolHandler& slot, TToolHandler h, std::string_view name, const char* what) {
  if (!h) return;
  if (slot) throw std::logic_error("tool \"" + std::string(name) + "\" has two " + what + " branches");
  slot = h;
}
}  // namespace

// Calls with the same name add to one entry: Press from one and Right from another end up
// together.
void TToolRegistry::Register(std::string_view name, const TToolHandlers& h) {
  auto it = tools_.find(name);
  if (it == tools_.end()) it = tools_.emplace(std::string(name), TToolHandlers{}).first;
  TToolHandlers& e = it->second;
  Merge(e.Press, h.Press, name, "press");
  Merge(e.Move, h.Move, name, "move");
  Merge(e.Release, h.Release, name, "release");
  Merge(e.Right, h.Right, name, "right-press");
  e.KeepsFigureOpen = e.KeepsFigureOpen || h.KeepsFigureOpen;
}

const TToolHandlers* TToolRegistry::Find(std::string_view name) const {
  auto it = tools_.find(name);
  return it == tools_.end() ? nullptr : &it->second;
}

std::vector<std::string> TToolRegistry::Names() const {
  std::vector<std::string> v;
  v.reserve(tools_.size());
  for (const auto& [name, h] : tools_) v.push_back(name);
  return v;
}

TToolRegistry& ToolRegistry() {
  // Filled on the first call; if a family throws, the next call starts again from empty. Families
  // must use the reg they are given, since calling ToolRegistry() here would re-enter the
  // initialiser.
  static TToolRegistry reg = [] {
    TToolRegistry r;
    RegisterToolFamilies(r);
    return r;
  }();
  return reg;
}

}  // namespace vorbel
