/*
 * Turns XML start and end tags into packages, groups or a server error. A start tag opens a record
 * and takes its attributes; the text of nested elements is applied at their end tags, to whichever
 * record is open in package_, file_ or group_. Closing a file moves it into the open package, and
 * closing a package runs the file checks that decide between packages_ and rejections_. An end tag
 * whose record is not open changes no record and sets a status instead.
 */
#include "updaterlib/PackageParser.h"

#include <cctype>
#include <cstdlib>
#include <limits>

#include "ostrellib/debug/Log.h"

namespace updaterlib {

LMV_DEFINE_LOG_MODULE(g_logPackageParser, "PackageParser");

using ostrellib::debug::kWarning;

namespace {

// Letters count up to 35 and anything else gives 99, above the bases used here, so the single test
// "digit < base" both validates a character and ends the number. In base 10, 'a' gives 10 and
// stops the scan.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Reads in 64 bits and then clamps, so "3000000000" gives 2147483647 rather than a wrapped value.
// A missing attribute (null) and a text without digits both give 0.
int32_t ParseDecimalInt(const char* text) {
  if (text == nullptr) return 0;
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

} // namespace

PackageParser::PackageParser()
    : elements_{{"updates", kUpdates},     {"packages", kPackages},
                {"groups", kGroupsList},   {"package", kPackage},
                {"size", kSize},           {"baseurl", kBaseUrl},
                {"file", kFile},           {"path", kPath},
                {"checksum", kChecksum},   {"url", kUrl},
                {"display-name", kDisplayName}, {"description", kDescription},
                {"type", kType},           {"screensize", kScreenSize},
                {"voice", kVoice},         {"map", kMap},
                {"in-group", kInGroup},    {"platform", kPlatform},
                {"expires", kExpires},     {"group", kGroup},
                {"brand", kBrand},         {"icon", kIcon},
                {"country", kCountry},     {"error", kError}} {}

PackageParser::~PackageParser() = default;

uint32_t PackageParser::ParseUnsigned(const std::string& text, int base) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a hex digit follows it. "0x1F" gives 31, while a bare "0x" is
  // read as the digit 0 and stops at the x.
  if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      i + 2 < text.size() && DigitValue(text[i + 2]) < 16) {
    i += 2;
  }
  // Held in 64 bits and pulled back to the 32-bit maximum after each overflowing digit, so the
  // next multiplication cannot overflow however long the text is. For "4294967296" the last step
  // gives 429496729 * 10 + 6, one above the maximum, and sets tooLarge.
  uint64_t magnitude = 0;
  bool tooLarge = false;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(text[i]));
    if (magnitude > std::numeric_limits<uint32_t>::max()) {
      tooLarge = true;
      magnitude = std::numeric_limits<uint32_t>::max();
    }
  }
  // Comes before the sign is applied, so a negative number that is too large also gives the
  // maximum.
  if (tooLarge) return std::numeric_limits<uint32_t>::max();
  const auto value = static_cast<uint32_t>(magnitude);
  // Wraps modulo 2^32: "-5" gives 4294967291.
  return negative ? static_cast<uint32_t>(0u - value) : value;
}

// The match is exact and case-sensitive, so "Package" is kUnknown. The name must not be null,
// because string_view measures it.
PackageParser::ElementId PackageParser::Lookup(const char* name) const {
  const auto found = elements_.find(std::string_view(name));
  return found == elements_.end() ? kUnknown : found->second;
}

void PackageParser::StartElement(const char* name, const char** attributes) {
  switch (Lookup(name)) {
    case kUpdates:
      version_ = GetAttribute(attributes, "version");
      break;
    case kPackage: {
      // Replaces a package that is still open, which is then lost without reaching either list.
      package_ = std::make_unique<Package>(GetAttribute(attributes, "name"), GetAttribute(attributes, "version"),
                                           PackageTypeFromName(FindAttribute(attributes, "type")),
                                           GetBoolAttribute(FindAttribute(attributes, "required")));
      package_->status = kStatusNotInstalled;
      package_->operation = kOperationNone;
      package_->recommended = GetBoolAttribute(FindAttribute(attributes, "recommended"));
      break;
    }
    case kFile:
      file_ = std::make_unique<PackageFile>();
      break;
    case kPath:
      // Without a dstdir attribute, target_dir keeps the value a new PackageFile has. The path
      // itself is element text and arrives with the end tag.
      if (const char* dstdir = FindAttribute(attributes, "dstdir"); dstdir != nullptr && file_) {
        file_->target_dir = dstdir;
      }
      break;
    case kDisplayName:
      language_ = GetAttribute(attributes, "xml:lang");
      break;
    case kMap:
      if (const char* format = FindAttribute(attributes, "format"); format != nullptr && package_) {
        // The format is hexadecimal even without a prefix: "10" is stored as 16.
        package_->map_format = static_cast<int32_t>(ParseUnsigned(format, 16));
      }
      break;
    case kGroup: {
      group_ = std::make_unique<Group>(GetAttribute(attributes, "name"));
      group_->type = PackageTypeFromName(FindAttribute(attributes, "type"));
      const char* required = FindAttribute(attributes, "required");
      // Only the exact word "one" sets the flag; a missing attribute or another word gives 0. A
      // package's "required" is read as a boolean instead.
      group_->required = (required != nullptr && std::string(required) == "one") ? 1 : 0;
      break;
    }
    case kError:
      errorCode_ = ParseDecimalInt(FindAttribute(attributes, "code"));
      errorTitle_ = GetAttribute(attributes, "title");
      language_ = GetAttribute(attributes, "xml:lang");
      break;
    default:
      break;
  }
  XmlParserBase::StartElement(name, attributes);
}

void PackageParser::EndElement(const char* name) {
  if (!ApplyEnd(Lookup(name))) SetStatus(kStatusMisplacedElement);
  language_.clear();
  XmlParserBase::EndElement(name);
}

bool PackageParser::ApplyEnd(ElementId id) {
  const std::string& text = Text();
  // Each case tests its record before writing, since the document may hold these elements in any
  // place. The containers need no record and fall through to the default.
  switch (id) {
    case kPackage:
      if (!package_) return false;
      FinishPackage();
      return true;
    case kSize:
      if (!package_) return false;
      package_->size = ParseUnsigned(text, 10);
      return true;
    case kBaseUrl:
      if (!package_) return false;
      package_->base_url = text;
      return true;
    case kBrand:
      if (!package_) return false;
      package_->brand = text;
      return true;
    case kCountry:
      if (!package_) return false;
      package_->SetCountryCode(text.c_str());
      return true;
    case kFile:
      if (!package_ || !file_) return false;
      // The file is moved out, so file_ is reset at once; a later path or checksum outside a file
      // then counts as misplaced instead of filling an emptied record.
      package_->files.push_back(std::move(*file_));
      file_.reset();
      return true;
    case kPath:
      if (!file_) return false;
      file_->file_path = text;
      return true;
    case kChecksum:
      if (!file_) return false;
      if (PackageFile::IsWellFormedMd5Hex(text)) {
        file_->SetMd5FromHex(text);
      } else {
        // A short, long or empty checksum must never let the file pass its check.
        file_->md5.clear();
      }
      return true;
    case kUrl:
      if (!file_) return false;
      file_->source_path = text;
      return true;
    case kDisplayName:
      // Packages and groups share this element name, and an open package takes precedence over an
      // open group. The same order holds for the description and in-group elements.
      if (package_) {
        package_->SetTranslation(text.c_str());
      } else if (group_) {
        group_->translation = text;
      } else {
        return false;
      }
      return true;
    case kDescription:
      if (package_) {
        package_->SetDescription(text.c_str());
      } else if (group_) {
        group_->description = text;
      } else {
        return false;
      }
      return true;
    case kInGroup:
      // A package may belong to several groups, so each element adds a name. A group has one
      // parent, so the last element wins.
      if (package_) {
        package_->group_names.push_back(text);
      } else if (group_) {
        group_->parent_name = text;
      } else {
        return false;
      }
      return true;
    case kGroup:
      if (!group_) return false;
      groups_.push_back(std::move(*group_));
      group_.reset();
      return true;
    case kError:
      errorText_ = text;
      return true;
    default:
      // Unknown elements count as success, so additions to the format do not raise the misplaced
      // status.
      return true;
  }
}

// The caller must have checked that package_ is set, as it is dereferenced here without a test.
void PackageParser::FinishPackage() {
  // Taking the package out first leaves package_ empty on both exits, so later elements cannot
  // reach a rejected package.
  std::unique_ptr<Package> package = std::move(package_);
  for (const PackageFile& file : package->files) {
    const FileRejection rejection = CheckPackageFile(file);
    if (rejection != FileRejection::kNone) {
      LMV_LOG(g_logPackageParser, kWarning, "Package %s %s rejected: file %s in %s: %s.", package->name,
              package->version, file.file_path, file.target_dir, FileRejectionText(rejection));
      rejections_.push_back({package->name, package->version, file.file_path, rejection});
      // One bad file drops the whole package, and the first one ends the check, so a package adds
      // at most one rejection. A package without files passes.
      return;
    }
  }
  packages_.push_back(std::move(*package));
}

} // namespace updaterlib
