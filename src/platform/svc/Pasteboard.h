#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace svc {

// A named pasteboard that holds typed data items ("app-info" -> bytes). A persistent one is
// kept in a per-user file outside the application home, so it survives a reinstall of the
// application's files:
//   $CORVANA_PASTEBOARD_DIR, else $XDG_DATA_HOME/corvana-pasteboards,
//   else ~/.local/share/corvana-pasteboards; one file "<name>.pasteboard" (mode 0600).
// A pasteboard that is not persistent lives only as long as the process. One object per name
// and process; thread-safe.
class Pasteboard {
  public:
    static constexpr const char* kGeneralName = "general";
    static constexpr const char* kTypePNG = "public.png";
    static constexpr const char* kTypeUTF8PlainText = "public.utf8-plain-text";

    // One item as a whole: its type and bytes.
    struct Item {
        std::string type;
        base::Data data;
        bool operator==(const Item&) const = default;
    };

    // The device's general pasteboard, which every application shares (not persistent until
    // made so).
    static std::shared_ptr<Pasteboard> generalPasteboard();
    // The pasteboard of that name; with `create` false, none when it does not exist yet. Names
    // that cannot be a file name ("", ".", "..", "/" or NUL inside) give none.
    static std::shared_ptr<Pasteboard> named(std::string_view name, bool create);
    // Forgets a pasteboard and deletes its file.
    static void remove(std::string_view name);
    // The folder of the persistent pasteboards.
    static std::string storageFolder();
    // Drops the in-process objects so the next `named` reads the files again; for tests.
    static void resetForTesting();

    const std::string& name() const { return name_; }
    bool isPersistent() const;
    // Making a pasteboard persistent writes its items to its file at once.
    void setPersistent(bool persistent);

    // The bytes of a type; none when the pasteboard holds no item of that type.
    std::optional<base::Data> dataForType(std::string_view type) const;
    // Replaces the item of that type; a persistent pasteboard is written through (atomically).
    base::Status setData(const base::Data& data, std::string_view type);
    // Replaces every item by these, in order, at once (the first item of a type is what
    // `dataForType` gives).
    base::Status setItems(std::vector<Item> items);
    // The items in order: as given to `setItems`, else one per type.
    std::vector<Item> items() const;

    std::string filePath() const;
    explicit Pasteboard(std::string name);

  private:
    base::Status writeLocked() const;
    void loadLocked();

    std::string name_;
    mutable std::mutex mutex_;
    std::map<std::string, base::Data, std::less<>> items_;
    std::vector<Item> ordered_;
    bool persistent_ = false;
    // The file's bytes as this board last read or wrote them.
    mutable std::optional<base::Data> fileBytes_;
};

}  // namespace svc
