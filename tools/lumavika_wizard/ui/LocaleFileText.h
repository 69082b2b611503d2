// Text work on localisation files before and after XML parsing.
#pragma once

#include <string>

#include "ostrellib/core/Astring.h"

// Replaces the extra entities "&nbsp;", "&n;" and "&t;" by the character
// references of a space, a line feed and a tab, so that the XML reader keeps
// them as they are instead of collapsing or garbling them.
std::string ReplaceExtraEntities(const std::string& xml);

// Expands $A, $B and $D to "Lumavika" and $W to "Lumavika Wizard"; any other
// '$' stays. True when the text held a '$' (and was rebuilt).
bool ExpandMacros(Astring& text);
