// Runs one update description through the parser and the merge into a
// database that lives for the whole run, and checks what must hold whatever
// the input: parsed packages only hold files that may be installed, a merge
// either succeeds or changes nothing, and the stored rows stay consistent.
// Shared by the libFuzzer target and the replay-and-mutate test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace updaterlib::testing {

// The seed descriptions of the corpus folder (tests/data/description_corpus).
std::vector<std::string> SeedDescriptions();

// The first byte chooses the size of the pieces the document is read in; the
// rest is the document. Returns the first broken rule, empty when none was.
std::string RunDescriptionFuzzInput(const uint8_t* data, size_t size);

} // namespace updaterlib::testing
