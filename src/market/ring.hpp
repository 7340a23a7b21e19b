// A bounded list kept in a ring: the recorded market data whose oldest entries make way for new
// ones. Dropping the oldest entry costs nothing, inserting near the newest end moves only the
// entries after the insertion point, and readers index it oldest first as if it were one array.
#pragma once

#include "base/result.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <new>
#include <vector>

namespace market::ring {

// A read-only view of a ring's entries, oldest first; valid until the ring next changes.
template <typename T>
class View {
public:
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        Iterator(const View* view, std::size_t index) : view_(view), index_(index) {}

        reference operator*() const { return (*view_)[index_]; }
        pointer operator->() const { return &(*view_)[index_]; }
        reference operator[](difference_type offset) const { return (*view_)[index_ + offset]; }
        Iterator& operator++() { return ++index_, *this; }
        Iterator operator++(int) { return {view_, index_++}; }
        Iterator& operator--() { return --index_, *this; }
        Iterator operator--(int) { return {view_, index_--}; }
        Iterator& operator+=(difference_type offset) { return index_ += offset, *this; }
        Iterator& operator-=(difference_type offset) { return index_ -= offset, *this; }
        friend Iterator operator+(Iterator it, difference_type offset) { return it += offset; }
        friend Iterator operator+(difference_type offset, Iterator it) { return it += offset; }
        friend Iterator operator-(Iterator it, difference_type offset) { return it -= offset; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

        std::size_t index() const { return index_; }

    private:
        const View* view_ = nullptr;
        std::size_t index_ = 0;
    };

    View() = default;
    View(const T* slots, std::size_t capacity, std::size_t head, std::size_t size)
        : slots_(slots), capacity_(capacity), head_(head), size_(size) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t index) const {
        const std::size_t at = head_ + index;
        return slots_[at >= capacity_ ? at - capacity_ : at];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size_}; }

private:
    const T* slots_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

// Holds at most `limit` entries. The storage grows to max(minimum, 2 × size) entries, never past
// the limit, so a quiet contract costs little and a busy one levels off at the limit.
template <typename T>
class Ring {
public:
    Ring(std::size_t minimum, std::size_t limit) : minimum_(minimum), limit_(limit) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == limit_; }
    std::size_t limit() const { return limit_; }
    std::size_t capacity() const { return slots_.size(); }

    const T& operator[](std::size_t index) const { return slots_[slot(index)]; }
    T& operator[](std::size_t index) { return slots_[slot(index)]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    T& back() { return (*this)[size_ - 1]; }

    View<T> view() const { return {slots_.data(), slots_.size(), head_, size_}; }

    // Room for one more entry below the limit; `OutOfMemory` leaves the ring as it was.
    base::Result<void> reserveOne() {
        if (size_ < slots_.size() || slots_.size() == limit_) return {};
        const std::size_t grown = std::min(std::max(minimum_, 2 * size_), limit_);
        try {
            std::vector<T> larger(grown);
            for (std::size_t i = 0; i < size_; ++i) larger[i] = (*this)[i];
            slots_.swap(larger);
        } catch (const std::bad_alloc&) {
            return base::fail(base::Error::OutOfMemory);
        }
        head_ = 0;
        return {};
    }

    void popFront() {
        head_ = slot(1);
        --size_;
    }

    // Inserts before position `index` (size() appends). The caller has made room: size() is
    // below both the limit and the capacity.
    void insert(std::size_t index, const T& value) {
        ++size_;
        for (std::size_t i = size_ - 1; i > index; --i) (*this)[i] = (*this)[i - 1];
        (*this)[index] = value;
    }

    void clear() {
        head_ = 0;
        size_ = 0;
    }

private:
    std::size_t slot(std::size_t index) const {
        const std::size_t at = head_ + index;
        return at >= slots_.size() ? at - slots_.size() : at;
    }

    std::vector<T> slots_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::size_t minimum_;
    std::size_t limit_;
};

} // namespace market::ring
