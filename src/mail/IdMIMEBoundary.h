#pragma once
// The stack of boundary texts a message keeps while its multipart body is read.
#include <string>
#include <vector>

class TIdMIMEBoundary {
public:
    void Push(std::string boundary) { boundaries_.push_back(std::move(boundary)); }
    void Pop() {
        if (!boundaries_.empty()) boundaries_.pop_back();
    }
    void Clear() noexcept {
        boundaries_.clear();
        NewBoundary = false;
    }
    // The innermost boundary; empty when none is open.
    std::string Boundary() const { return boundaries_.empty() ? std::string() : boundaries_.back(); }
    int Count() const noexcept { return static_cast<int>(boundaries_.size()); }

    bool NewBoundary = false;

private:
    std::vector<std::string> boundaries_;
};
