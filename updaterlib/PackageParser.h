// Reads an update description (XML) into package and group records, or the
// error message the server sent instead. Packages with a file that may not be
// installed (a path that leaves its folder, a checksum that is not a full MD5)
// are left out, logged and listed in Rejections().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ostrellib/core/XmlParserBase.h"
#include "updaterlib/Group.h"
#include "updaterlib/Package.h"
#include "updaterlib/PackageFileChecks.h"

namespace updaterlib {

class PackageParser : public ostrellib::core::XmlParserBase {
public:
  // Set by an end tag that needs a record that is not open; a completed parse
  // replaces it with success, so that only the misplaced element is lost.
  static constexpr int32_t kStatusMisplacedElement = 32;

  // A package left out of the lists, with the file that made it so.
  struct Rejection {
    std::string package;
    std::string version;
    std::string file;
    FileRejection reason;
  };

  PackageParser();
  ~PackageParser() override;

  void StartElement(const char* name, const char** attributes) override;
  void EndElement(const char* name) override;

  const std::vector<Package>& Packages() const { return packages_; }
  const std::vector<Group>& Groups() const { return groups_; }
  const std::vector<Rejection>& Rejections() const { return rejections_; }
  // The text of the last "error" element; empty when there was none.
  std::string GetErrorText() const { return errorText_; }
  const std::string& ErrorTitle() const { return errorTitle_; }
  int32_t ErrorCode() const { return errorCode_; }
  // The "version" attribute of the root element.
  const std::string& Version() const { return version_; }

  // The unsigned 32-bit value of a number text as the description writes
  // sizes (base 10) and map formats (base 16): leading blanks and a sign
  // allowed, digits up to the first other character, a negative number wraps,
  // one too large gives 4294967295.
  static uint32_t ParseUnsigned(const std::string& text, int base);

private:
  enum ElementId : int {
    kUnknown = 0,
    kUpdates = 1,
    kPackages,
    kGroupsList,
    kPackage,
    kSize,
    kBaseUrl,
    kFile,
    kPath,
    kChecksum,
    kUrl,
    kDisplayName,
    kDescription,
    kType,
    kScreenSize,
    kVoice,
    kMap,
    kInGroup,
    kPlatform,
    kExpires,
    kGroup,
    kBrand,
    kIcon,
    kCountry,
    kError,
  };

  ElementId Lookup(const char* name) const;
  // Applies an end tag's effect; false when the record it needs is not open.
  bool ApplyEnd(ElementId id);
  void FinishPackage();

  std::unique_ptr<Package> package_;
  std::unique_ptr<PackageFile> file_;
  std::unique_ptr<Group> group_;
  std::unordered_map<std::string_view, ElementId> elements_;  // keys are literals
  std::vector<Package> packages_;
  std::vector<Group> groups_;
  std::vector<Rejection> rejections_;
  std::string version_;
  std::string language_;
  std::string errorText_;
  std::string errorTitle_;
  int32_t errorCode_ = 0;
};

} // namespace updaterlib
