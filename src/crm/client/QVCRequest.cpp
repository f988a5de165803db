/*
 * Creates a request's task on first demand and settles it at most once; an outcome arriving before
 * task() was called is dropped.
 */
#include "crm/client/QVCRequest.h"

QVCRequest::QVCRequest() {
    setRequiresResponse(true);
}

base::Task<std::shared_ptr<RXResponse>> QVCRequest::task() {
    if (!taskSource_) taskSource_.emplace();
    return taskSource_->task();
}

void QVCRequest::completeTask(const std::shared_ptr<RXResponse>& response) {
    if (!taskSource_) return;
    // Moved out first, so taskSource_ is already empty when the result is set.
    auto source = std::move(*taskSource_);
    taskSource_.reset();
    source.trySetResult(response);
}

void QVCRequest::failTask(const base::Error& error) {
    if (!taskSource_) return;
    auto source = std::move(*taskSource_);
    taskSource_.reset();
    source.trySetError(error);
}
