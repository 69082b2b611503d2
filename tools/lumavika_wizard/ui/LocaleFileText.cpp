/*
 * Rewrites localisation text in two single passes: entities in the raw XML before it is parsed,
 * macros in each parsed value afterwards. Neither pass reads its own output again, so inserted
 * text is not expanded a second time.
 */
#include "tools/lumavika_wizard/ui/LocaleFileText.h"

#include <string_view>

std::string ReplaceExtraEntities(const std::string& xml) {
  struct Entity {
    std::string_view name;
    std::string_view reference;
  };
  static constexpr Entity kEntities[] = {{"&nbsp;", "&#32;"}, {"&n;", "&#10;"}, {"&t;", "&#9;"}};
  std::string out;
  out.reserve(xml.size());
  for (std::size_t i = 0; i < xml.size();) {
    bool replaced = false;
    if (xml[i] == '&') {
      for (const Entity& entity : kEntities) {
        if (std::string_view(xml).substr(i, entity.name.size()) == entity.name) {
          out.append(entity.reference);
          i += entity.name.size();
          replaced = true;
          break;
        }
      }
    }
    // An ampersand that starts none of the three entities is copied, which leaves the standard XML
    // entities to the parser.
    if (!replaced) out.push_back(xml[i++]);
  }
  return out;
}

bool ExpandMacros(Astring& text) {
  const std::string_view source(text.c_str());
  std::size_t dollar = source.find('$');
  if (dollar == std::string_view::npos) return false;
  std::string result;
  std::size_t start = 0;
  while (dollar != std::string_view::npos) {
    // A '$' at the very end yields '\0', which matches no macro, so "$W 2$" becomes "Lumavika
    // Wizard 2$".
    const char next = dollar + 1 < source.size() ? source[dollar + 1] : '\0';
    if (next == 'A' || next == 'B' || next == 'D' || next == 'W') {
      result.append(source.substr(start, dollar - start));
      result.append(next == 'W' ? "Lumavika Wizard" : "Lumavika");
      start = dollar + 2;
    } else {
      result.append(source.substr(start, dollar + 1 - start));
      start = dollar + 1;
    }
    dollar = source.find('$', start);
  }
  result.append(source.substr(start));
  // Assigned only now, because source is a view into the old text.
  text = result.c_str();
  return true;
}
