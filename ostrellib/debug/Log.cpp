#include "ostrellib/debug/Log.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/core/Astring.h"
#include "ostrellib/debug/LogSink.h"
#include "platform/system/SystemServices.h"

namespace ostrellib::debug {
namespace {

// Constant-initialised, so modules of every source unit can link themselves in
// during static initialisation in any order.
constinit LogModule* g_firstModule = nullptr;

const char* BaseNameOf(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') {
      base = p + 1;
    }
  }
  return base;
}

// "bool Afile::Read(void*, int) const" -> "Afile::Read": the name that stands
// before the parameter list, without return type. Clang spells an anonymous
// namespace "(anonymous namespace)", g++ "{anonymous}": both give the latter.
std::string QualifiedFunctionName(const char* pretty) {
  std::string spelled(pretty);
  static constexpr std::string_view kClangAnonymous = "(anonymous namespace)";
  for (size_t at = spelled.find(kClangAnonymous); at != std::string::npos; at = spelled.find(kClangAnonymous, at)) {
    spelled.replace(at, kClangAnonymous.size(), "{anonymous}");
  }
  std::string_view text(spelled);
  // The parameter list opens at the first '(' that is not part of "operator()".
  size_t open = std::string_view::npos;
  int angle = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      ++angle;
    } else if (c == '>' && angle > 0) {
      --angle;
    } else if (c == '(' && angle == 0) {
      if (i >= 8 && text.substr(i - 8, 8) == "operator" && i + 1 < text.size() && text[i + 1] == ')') {
        ++i;
        continue;
      }
      open = i;
      break;
    }
  }
  std::string_view head = text.substr(0, open);
  // The name starts after the last blank outside template brackets.
  angle = 0;
  size_t start = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '<') {
      ++angle;
    } else if (c == '>' && angle > 0) {
      --angle;
    } else if ((c == ' ' || c == '*' || c == '&') && angle == 0) {
      start = i + 1;
    }
  }
  return std::string(head.substr(start));
}

unsigned CurrentThreadId() { return platform::GetCurrentThreadId(); }

} // namespace

const char* LevelName(int level) {
  switch (level) {
  case kError:
    return "Error";
  case kWarning:
    return "Warning";
  case kInfo:
    return "Info";
  case kDebug:
    return "Debug";
  default:
    return "-";
  }
}

LogLocation::LogLocation(const char* file, int line, const char* function)
    : file(file ? file : ""), baseName(BaseNameOf(this->file)), line(line), function("") {
  if (function != nullptr) {
    // A compiler's pretty name carries a parameter list; an explicit name does not.
    functionStorage_ = std::strchr(function, '(') ? QualifiedFunctionName(function) : std::string(function);
    this->function = functionStorage_.c_str();
  }
}

LogModule::LogModule(const char* name) : name_(name) { RegisterLogModule(*this); }

LogModule::~LogModule() {
  if (!registered_) {
    return;
  }
  for (LogModule** link = &g_firstModule; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
}

void LogModule::AddSink(LogSink* sink, int level) {
  int slot = 0;
  while (slot < kSlots) {
    LogSink* current = sinks_[slot].load(std::memory_order_relaxed);
    if (current == sink || current == nullptr) {
      break;
    }
    ++slot;
  }
  if (slot == kSlots) {
    return;
  }
  const int threshold = std::max(levels_[slot].load(std::memory_order_relaxed), level);
  levels_[slot].store(threshold, std::memory_order_relaxed);
  sinks_[slot].store(sink, std::memory_order_release);
  maxLevel_.store(std::max(maxLevel_.load(std::memory_order_relaxed), threshold), std::memory_order_relaxed);
}

void LogModule::RemoveSink(LogSink* sink) {
  int slot = 0;
  while (slot < kSlots && sinks_[slot].load(std::memory_order_relaxed) != sink) {
    ++slot;
  }
  if (slot == kSlots || sink == nullptr) {
    return;
  }
  int last = kSlots - 1;
  while (last > slot && sinks_[last].load(std::memory_order_relaxed) == nullptr) {
    --last;
  }
  // Keep the occupied slots contiguous from slot 0: the last one moves into the gap.
  if (last != slot) {
    levels_[slot].store(levels_[last].load(std::memory_order_relaxed), std::memory_order_relaxed);
    sinks_[slot].store(sinks_[last].load(std::memory_order_relaxed), std::memory_order_release);
  }
  sinks_[last].store(nullptr, std::memory_order_release);
  levels_[last].store(0, std::memory_order_relaxed);
  int maxLevel = 0;
  for (int i = 0; i < kSlots; ++i) {
    maxLevel = std::max(maxLevel, levels_[i].load(std::memory_order_relaxed));
  }
  maxLevel_.store(maxLevel, std::memory_order_relaxed);
}

void LogModule::Dispatch(const LogLocation& location, int level, const std::string& message) const {
  const unsigned threadId = CurrentThreadId();
  for (int slot = 0; slot < kSlots; ++slot) {
    LogSink* sink = sinks_[slot].load(std::memory_order_acquire);
    if (sink == nullptr) {
      break;
    }
    if (levels_[slot].load(std::memory_order_relaxed) >= level) {
      sink->Write(location, name_, level, threadId, message);
    }
  }
}

LogModule* FirstLogModule() { return g_firstModule; }

void RegisterLogModule(LogModule& module) {
  if (module.registered_) {
    return;
  }
  module.next_ = g_firstModule;
  g_firstModule = &module;
  module.registered_ = true;
}

void ClearLogModuleRegistry() {
  LogModule* module = g_firstModule;
  while (module != nullptr) {
    LogModule* next = module->next_;
    module->next_ = nullptr;
    module->registered_ = false;
    module = next;
  }
  g_firstModule = nullptr;
}

LogModule* FindLogModule(std::string_view name) {
  for (LogModule* m = g_firstModule; m != nullptr; m = m->Next()) {
    if (name == m->Name()) {
      return m;
    }
  }
  return nullptr;
}

bool ModuleList::Selects(const char* moduleName) const {
  bool named = false;
  for (const std::string& n : names) {
    if (n == moduleName) {
      named = true;
      break;
    }
  }
  return named != invert;
}

ModuleList ParseModuleList(std::string_view text) {
  ModuleList list;
  size_t pos = 0;
  while (true) {
    const size_t end = text.find_first_of(";,", pos);
    const std::string_view name = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    if (name.empty()) {
      break;
    }
    list.names.emplace_back(name);
    if (end == std::string_view::npos) {
      break;
    }
    pos = end + 1;
  }
  for (const std::string& n : list.names) {
    if (n == "ALL" || n == "all") {
      list.names.clear();
      list.invert = true;
      return list;
    }
  }
  for (auto it = list.names.begin(); it != list.names.end(); ++it) {
    if (*it == "ALLBUT") {
      list.names.erase(it);
      list.invert = true;
      break;
    }
  }
  return list;
}

void AddSinkToModules(std::string_view moduleList, LogSink* sink, int level) {
  const ModuleList list = ParseModuleList(moduleList);
  for (LogModule* m = g_firstModule; m != nullptr; m = m->Next()) {
    if (list.Selects(m->Name())) {
      m->AddSink(sink, level);
    }
  }
}

LogSink* AttachSink(std::string_view moduleList, int level, LogSink* sink) {
  std::lock_guard<std::recursive_mutex> guard(SinkRegistryLock());
  AddSinkToModules(moduleList, sink, level);
  return sink;
}

void RemoveSinkFromModules(LogSink* sink) {
  for (LogModule* m = g_firstModule; m != nullptr; m = m->Next()) {
    m->RemoveSink(sink);
  }
}

ParsedFormat::ParsedFormat(const char* text) : text_(text ? text : "") {
  format_.exceptions(boost::io::no_error_bits);
  try {
    format_.parse(text_);
  } catch (...) {
    // A malformed format is logged as its raw text (see LogRecord::Commit).
  }
}

LogRecord::LogRecord(const LogModule& module, int level, const LogLocation& location, const ParsedFormat& format)
    : module_(module), level_(level), location_(location), parsed_(format), message_(format.Format()) {
  message_.exceptions(boost::io::no_error_bits);
}

LogRecord& LogRecord::Feed(const Astring& text) { return Feed(QuotedText{text.c_str()}); }

LogRecord& LogRecord::Feed(const char16_t* text) {
  if (text == nullptr) {
    return Feed(QuotedText{nullptr});
  }
  const Astring converted(text);
  return Feed(QuotedText{converted.c_str()});
}

void LogRecord::Commit() {
  std::string text;
  if (!failed_) {
    try {
      text = message_.str();
    } catch (...) {
      failed_ = true;
    }
  }
  if (failed_) {
    // Never lose the message to a formatting fault: show the format as written.
    text = std::string("[bad log format] ") + parsed_.Text();
  }
  module_.Dispatch(location_, level_, text);
}

LogStreamRecord::LogStreamRecord(const LogModule& module, int level, const LogLocation& location,
                                 const char* argumentText)
    : module_(module), level_(level), location_(location), cursor_(argumentText ? argumentText : "") {}

void LogStreamRecord::NextArgumentName() {
  if (*cursor_ == ',') {
    stream_ << ", ";
    ++cursor_;
  }
  while (*cursor_ == ' ' || *cursor_ == '\t' || *cursor_ == '\n' || *cursor_ == '\r') {
    ++cursor_;
  }
  const char* start = cursor_;
  const char* p = cursor_;
  int depth = 0;
  while (*p != '\0') {
    const char c = *p;
    if (c == '"') {
      ++p;
      while (*p != '\0' && !(*p == '"' && p[-1] != '\\')) {
        ++p;
      }
      if (*p == '\0') {
        break;
      }
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth <= 0) {
      break;
    }
    ++p;
  }
  if (p != start && *start != '"') {
    stream_.write(start, p - start);
    stream_ << " = ";
  }
  cursor_ = p;
}

void LogStreamRecord::Commit() { module_.Dispatch(location_, level_, stream_.str()); }

} // namespace ostrellib::debug
