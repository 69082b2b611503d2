// A handle to a shared, reference-counted character buffer with copy on
// write: the common part of the agent's wide strings and byte buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace agent {

template <typename Unit>
class AgentBuffer {
 public:
  AgentBuffer() = default;
  AgentBuffer(const Unit* units, uint32_t count) { Assign(units, count); }
  AgentBuffer(const AgentBuffer& other) : record_(other.Share()) {}
  AgentBuffer(AgentBuffer&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
  ~AgentBuffer() { Release(); }

  AgentBuffer& operator=(const AgentBuffer& other) {
    if (this != &other && record_ != other.record_) {
      Record* shared = other.Share();
      Release();
      record_ = shared;
    }
    return *this;
  }
  AgentBuffer& operator=(AgentBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
  }

  uint32_t Length() const { return record_ ? record_->length : 0; }
  bool IsEmpty() const { return Length() == 0; }

  // The units, always followed by a zero terminator; never null.
  const Unit* Data() const {
    static const Unit kEmpty[1] = {};
    return record_ && record_->data ? record_->data.get() : kEmpty;
  }
  Unit operator[](uint32_t index) const { return Data()[index]; }

  void Assign(const Unit* units, uint32_t count) {
    AgentBuffer fresh;
    fresh.Append(units, count);
    *this = std::move(fresh);
  }

  void Append(const Unit* units, uint32_t count) {
    if (count == 0) {
      return;
    }
    MakeUnique();
    const uint32_t oldLength = Length();
    const uint32_t newLength = oldLength + count;
    if (record_->capacity < newLength || !record_->data) {
      // The source may lie in the old buffer: copy before freeing it.
      std::unique_ptr<Unit[]> grown(new Unit[newLength + 1]);
      if (oldLength) std::memcpy(grown.get(), record_->data.get(), oldLength * sizeof(Unit));
      std::memcpy(grown.get() + oldLength, units, count * sizeof(Unit));
      record_->data = std::move(grown);
      record_->capacity = newLength;
    } else {
      std::memmove(record_->data.get() + oldLength, units, count * sizeof(Unit));
    }
    record_->length = newLength;
    record_->data[newLength] = 0;
  }
  void Append(Unit unit) { Append(&unit, 1); }

  // Makes the record unique, extends it to hold at least `count` units and
  // returns them for writing; the record is then never shared.
  Unit* GetBuffer(uint32_t count) {
    MakeUnique();
    if (!record_->data || record_->capacity < count) {
      Grow(count);
    }
    record_->refs = -1;
    return record_->data.get();
  }

  // Sets the length (extending the buffer when needed) and terminates it.
  void SetLength(uint32_t count) {
    MakeUnique();
    if (!record_->data || record_->capacity < count) {
      Grow(count);
    }
    record_->length = count;
    record_->data[count] = 0;
  }

  void MakeUnique() {
    if (!record_) {
      record_ = new Record;
    } else if (record_->refs > 1) {
      Record* copy = Clone(*record_);
      --record_->refs;
      record_ = copy;
    }
  }

  // Negative, 0 or positive: the shorter length's worth of the units'
  // little-endian bytes compared, then the shorter before the longer.
  int Compare(const AgentBuffer& other) const {
    const uint32_t common = Length() < other.Length() ? Length() : other.Length();
    for (uint32_t i = 0; i < common; ++i) {
      Unit a = Data()[i];
      Unit b = other.Data()[i];
      for (size_t byte = 0; byte < sizeof(Unit); ++byte) {
        const unsigned x = static_cast<unsigned>(a >> (8 * byte)) & 0xFF;
        const unsigned y = static_cast<unsigned>(b >> (8 * byte)) & 0xFF;
        if (x != y) return x < y ? -1 : 1;
      }
    }
    if (Length() == other.Length()) return 0;
    return Length() < other.Length() ? -1 : 1;
  }

  bool operator==(const AgentBuffer& other) const { return Compare(other) == 0; }
  bool operator<(const AgentBuffer& other) const { return Compare(other) < 0; }

  // For tests: how many handles share the record (-1 when handed out).
  int32_t SharingCount() const { return record_ ? record_->refs : 0; }

 private:
  struct Record {
    std::unique_ptr<Unit[]> data;
    uint32_t capacity = 0;
    uint32_t length = 0;
    int32_t refs = 1;
  };

  static Record* Clone(const Record& source) {
    std::unique_ptr<Record> copy(new Record);
    if (source.data) {
      copy->data.reset(new Unit[source.length + 1]);
      std::memcpy(copy->data.get(), source.data.get(), source.length * sizeof(Unit));
      copy->data[source.length] = 0;
      copy->capacity = source.length;
      copy->length = source.length;
    }
    return copy.release();
  }

  Record* Share() const {
    if (!record_) return nullptr;
    if (record_->refs < 0) return Clone(*record_);
    ++record_->refs;
    return record_;
  }

  void Release() {
    if (record_ && (record_->refs < 0 || --record_->refs == 0)) {
      delete record_;
    }
    record_ = nullptr;
  }

  // Exactly the requested size plus the terminator; the content is kept.
  void Grow(uint32_t count) {
    std::unique_ptr<Unit[]> grown(new Unit[count + 1]);
    const uint32_t keep = record_->length < count ? record_->length : count;
    if (keep) std::memcpy(grown.get(), record_->data.get(), keep * sizeof(Unit));
    grown[keep] = 0;
    record_->data = std::move(grown);
    record_->capacity = count;
    if (record_->length > count) record_->length = count;
  }

  Record* record_ = nullptr;
};

} // namespace agent
