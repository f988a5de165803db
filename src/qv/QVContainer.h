#pragma once

// What the library's containers (its navigation stack and its tab container) have in common:
// screens point back to the one that holds them (`qvParentViewController`) and tell them apart
// by their type.
class QVContainer {
  public:
    virtual ~QVContainer() = default;
};
