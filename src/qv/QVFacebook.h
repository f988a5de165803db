#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The one Facebook entry of the application and the maker's libraries. Least form: the
// namespace, the permission list and the Open Graph object URL; the session, publish and
// share tasks come with the wrapper's full body.
class QVFacebook {
  public:
    using PermissionsProvider = std::function<std::vector<std::string>()>;

    QVFacebook() = default;
    virtual ~QVFacebook() = default;

    // The shared wrapper, made on first use; lives until the process ends.
    static std::shared_ptr<QVFacebook> defaultFacebook();
    // Forgets the shared wrapper and the application's permissions; for tests.
    static void resetForTesting();

    // Names the Open Graph objects and actions.
    void setAppNamespace(const std::string& appNamespace) { appNamespace_ = appNamespace; }
    const std::string& appNamespace() const { return appNamespace_; }

    // Gives the wrapper its permission list and its Open Graph object URL.
    void prepareWithPermissions(const std::vector<std::string>& permissions,
                                const std::string& ogObjectURL);
    const std::string& ogObjectURL() const { return ogObjectURL_; }

    // The application's permissions when it gave them (setAppPermissionsProvider), for every
    // wrapper whatever it was given; else the list it was given.
    std::vector<std::string> appPermissions() const;
    void setAppPermissions(const std::vector<std::string>& permissions) {
        permissions_ = permissions;
    }
    // The application's own answer to appPermissions; empty: none.
    static void setAppPermissionsProvider(PermissionsProvider provider);

    // Of appPermissions: those without "publish", and those with it.
    std::vector<std::string> readPermissions() const;
    std::vector<std::string> publishPermissions() const;

  private:
    std::string appNamespace_;
    std::string ogObjectURL_;
    std::vector<std::string> permissions_;
};
