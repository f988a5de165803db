#pragma once

#include <cstdint>

// One photo of the social feed. Least form: only its numeric id, which links and callers use.
class QVSPhoto {
  public:
    explicit QVSPhoto(int64_t photoId) : photoId_(photoId) {}

    int64_t photoId() const { return photoId_; }

  private:
    int64_t photoId_;
};
