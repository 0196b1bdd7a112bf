// Folders are layers: a folder reaches only itself and the folders below it. The include check
// (tools/check_layering.py) holds the includes; this one holds what goes around them, a function
// of a higher layer declared by hand in a lower one and called there. Each such declaration is
// named with its file, line and function.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/home_checks.h"

namespace {

// Whether a function of that name is called in a folder at or below the layer `most`.
template <class LayerOf>
bool called_at_or_below(const SourceTree& tree, const std::string& name, long most, LayerOf layer_of) {
  for (const auto& file : tree.files) {
    if (layer_of(folder_of_path(file->path)) > most) continue;
    for (const Statement& s : file->statements) {
      if (!s.in_function) continue;
      for (std::size_t k = 0; k + 1 < s.tokens.size(); ++k)
        if (s.tokens[k].text == name && s.tokens[k + 1].text == "(" && !is_member(s.tokens, k) &&
            !is_declared_here(s.tokens, k))
          return true;
    }
  }
  return false;
}

}  // namespace

std::string check_home_layers(const SourceTree& tree) {
  const std::vector<std::string> layers = list_source_folders(tree.root);
  auto layer_of = [&](const std::string& folder) {
    return static_cast<long>(std::find(layers.begin(), layers.end(), folder) - layers.begin());
  };
  std::vector<SourceMatch> matches;
  for (const auto& file : tree.files) {
    const long own = layer_of(folder_of_path(file->path));
    for (const Statement& s : file->statements) {
      if (s.in_function || s.in_class || s.tokens.empty() || s.tokens.back().text != ";") continue;
      const std::vector<Token>& t = s.tokens;
      if (t[0].text == "using" || t[0].text == "typedef" || t[0].text == "friend" || t[0].text == "static_assert")
        continue;
      // A function's declaration: its name, then its parameters.
      std::size_t name = 0;
      while (name + 1 < t.size() && !(t[name].kind == TokenKind::WORD && t[name + 1].text == "(")) ++name;
      if (name + 1 >= t.size() || name == 0 || t[name].text != s.place) continue;
      if (t[name - 1].kind != TokenKind::WORD && t[name - 1].text != "*" && t[name - 1].text != "&" &&
          t[name - 1].text != ">")
        continue;
      const auto folders = tree.tables.function_folders.find(t[name].text);
      if (folders == tree.tables.function_folders.end()) continue;
      bool reachable = false;
      for (const std::string& folder : folders->second) reachable = reachable || layer_of(folder) <= own;
      if (!reachable && called_at_or_below(tree, t[name].text, own, layer_of))
        matches.push_back(match_at(*file, s, t[name].line));
    }
  }
  return list_bypasses(matches, {});
}

TEST(HomeLayers, NoFunctionOfAHigherLayerIsDeclaredByHandBelowIt) {
  const std::string report = check_home_layers(program_tree());
  EXPECT_EQ(report, "") << "include the function's header from a layer that may reach it, or hand "
                           "the call up through the layer's host record:\n"
                        << report;
}
