#pragma once

// The social client's HTTP client. Least form: it carries only the reachability status that
// callers read; the full client measures it.
class QVSHTTPClient {
  public:
    // -1 unknown (not measured yet), 0 not reachable, 1 mobile data, 2 Wi-Fi.
    enum NetworkReachabilityStatus {
        Unknown = -1,
        NotReachable = 0,
        ReachableViaWWAN = 1,
        ReachableViaWiFi = 2
    };

    int networkReachabilityStatus() const { return status_; }
    void setNetworkReachabilityStatus(int status) { status_ = status; }

  private:
    int status_ = Unknown;
};
