#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "qv/QVFileLoader.h"

class QVItemLoader;

// Hears of one item download. Every call has an empty default.
class QVItemLoaderDelegate {
  public:
    virtual ~QVItemLoaderDelegate() = default;
    virtual void loaderDidReceiveResponse(QVItemLoader&, const net::HttpResponse&) {}
    // After each piece, and 1.0 once more when the file is in place.
    virtual void loaderDidRecieveDataWithProgress(QVItemLoader&, float) {}
    virtual void loaderDidFinishLoading(QVItemLoader&) {}
    // The download failed and no resumption is left; no error when the length did not match.
    virtual void loaderDidFailWithError(QVItemLoader&, const std::optional<base::Error>&) {}
};

// A named download from `serverPath` (a full URL) to `localPath`. A broken download resumes from
// its temporary file; the file at `localPath` is replaced only when a download completed, so a
// failed one leaves the old file. Main thread.
class QVItemLoader : public QVFileLoader {
  public:
    static std::shared_ptr<QVItemLoader> create(const std::string& name,
                                                const std::string& localPath,
                                                const std::string& serverPath,
                                                std::weak_ptr<QVItemLoaderDelegate> delegate,
                                                bool startImmediately);
    static std::shared_ptr<QVItemLoader> loaderWithName(const std::string& name,
                                                        const std::string& localPath,
                                                        const std::string& serverPath,
                                                        bool startImmediately);

    // Does nothing for an automatic loader: its manager starts it.
    void start() override;
    void autoLoadingStart();

    // The share of the resource now in the temporary file, counting earlier requests: 0 to 1.
    double currentProgress() const;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& localPath() const { return localPath_; }
    void setLocalPath(std::string path) { localPath_ = std::move(path); }
    const std::string& serverPath() const { return serverPath_; }
    void setServerPath(std::string path) { serverPath_ = std::move(path); }
    bool autoLoading() const { return autoLoading_; }
    void setAutoLoading(bool on) { autoLoading_ = on; }
    std::weak_ptr<QVItemLoaderDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<QVItemLoaderDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  protected:
    QVItemLoader(const std::string& name, const std::string& localPath,
                 const std::string& serverPath);

    void processReceivedData() override;
    void processDidReceiveResponse(const net::HttpResponse& response) override;
    void processDidReceiveData() override;
    void processDidFailWithError(const std::optional<base::Error>& error) override;

  private:
    void reportFailure(const std::optional<base::Error>& error);

    std::string name_;
    std::string localPath_;
    std::string serverPath_;
    int repeatCount_ = 0;  // resumptions still allowed
    bool autoLoading_ = false;
    std::weak_ptr<QVItemLoaderDelegate> delegate_;
};
