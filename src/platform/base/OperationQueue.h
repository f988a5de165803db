#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace base {

// A pool of worker threads that runs operations in the order added, at most `width` at once.
// The main queue instead posts each operation to the main run loop.
class OperationQueue {
  public:
    OperationQueue();
    ~OperationQueue();  // drops operations not yet started and waits for running ones
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    static std::shared_ptr<OperationQueue> mainQueue();

    void setMaxConcurrentOperationCount(std::size_t width);  // 0 means the default
    std::size_t maxConcurrentOperationCount() const;

    void addOperation(std::function<void()> op);
    void cancelAllOperations();  // the ones not yet started
    void
    waitUntilAllOperationsAreFinished();  // on the main queue from the main thread: runs the loop
    std::size_t operationCount() const;   // waiting plus running
    bool isMainQueue() const;

  private:
    struct Impl;
    struct MainTag {};
    explicit OperationQueue(MainTag);
    std::shared_ptr<Impl> impl_;
};

}  // namespace base
