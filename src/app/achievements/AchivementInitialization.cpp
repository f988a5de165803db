/*
 * Turns the packaged property list into stored sections and items, and later updates those rows
 * from the same list. Filling and migration pick the kind by an entry's "sectionId": 0 is days, 1
 * cycled, 2 timed, and other ids are skipped. Filling creates a section and attaches new items to
 * it, relabelling rewrites texts only, and migration merges by item id so that progress survives.
 * Texts are looked up in the language in force at the time of the call, because the language
 * arguments are not read. Filling leaves saving to the caller; relabelling and migration save
 * themselves.
 */
#include "app/achievements/AchivementInitialization.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <type_traits>

#include "app/achievements/AchivementDOCycled.h"
#include "app/achievements/AchivementDODays.h"
#include "app/achievements/AchivementDOTimed.h"
#include "app/achievements/AchivementSectionCycled.h"
#include "app/achievements/AchivementSectionDays.h"
#include "app/achievements/AchivementSectionTimed.h"
#include "app/core/AchievementSeeding.h"
#include "app/core/CRFileUtils.h"
#include "app/core/CoreDataInitializer.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Plist.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/TextPlural.h"

namespace {
// Stands for "no workout yet" in stored dates. AchivementManager.cpp compares against its own
// constant of the same value, so the two must change together.
constexpr base::Time kNeverDate = base::Time::fromSeconds(0);

// An item's text names a count (days, runs, hours): the table has a form of it per plural
// category of the language.
std::optional<double> countOf(const base::Value& entry) {
    // The first key present wins. The test is on presence, so a listed 0 is still a count, while
    // an entry with none of the keys makes entryText() look up the plain key.
    for (const char* key : {"daysCount", "trainigCount", "hours"}) {
        if (const base::Value* v = entry.find(key)) return v->doubleValue();
    }
    return std::nullopt;
}

// The form "<key>.<category>" for the count in the current language (ICU's plural category),
// else "<key>.other", with "%d" replaced by the count; the plain key without forms.
std::string countedText(const std::string& key, double count) {
    auto manager = DXULocalizationManager::shared();
    const char* table = AchivementInitialization::kStringsTable;
    const std::string forms[] = {
        key + "." + base::text::pluralCategory(count, manager->currentLanguage()), key + ".other"};
    // A lookup that returns the requested form itself is taken as a miss, so the loop moves on. In
    // English, key "run" with count 1 tries "run.one", then "run.other", and after the loop plain
    // "run".
    for (const auto& form : forms) {
        std::string entryText = manager->localizedStringForKey(form, table);
        if (entryText != form)
            return base::text::format(entryText, std::int64_t(std::llround(count)));
    }
    return manager->localizedStringForKey(key, table);
}

// The list holds a table key, not the text to show. Title and complete text of one entry use the
// same count, so both get the same number.
std::string entryText(const base::Value& entry, const char* key) {
    const base::Value* v = entry.find(key);
    std::string k = v ? v->stringValue() : std::string();
    if (auto count = countOf(entry)) return countedText(k, *count);
    return DXULocalizationManager::shared()->localizedStringForKey(
        k, AchivementInitialization::kStringsTable);
}

// A missing key reads as 0, which is also a real id: an entry without "sectionId" would be taken
// for the days section, so the list has to spell its ids out.
std::int64_t integer(const base::Value& entry, const char* key) {
    const base::Value* v = entry.find(key);
    return v ? v->intValue() : 0;
}

const base::Array& items(const base::Value& params) {
    // Gives the function something lasting to refer to when there is no list. Otherwise the result
    // points into params and must not outlive it.
    static const base::Array none;
    const base::Value* list = params.find("sectionAchivements");
    return list && list->isArray() ? *list->getArray() : none;
}

// The common part of a new item, in the order the list gives.
template <class Item, class Section>
Item makeItem(const base::Value& entry) {
    // Only the attributes shared by the kinds are set here; addItem() adds target and progress.
    auto item = Item::createObject();
    item.setAchivementTitle(entryText(entry, "title"));
    item.setAchivementID(integer(entry, "index"));
    item.setAchivementIsComplite(false);
    item.setAchivementCompleteText(entryText(entry, "completeText"));
    return item;
}

template <class Section>
Section makeSection(const base::Value& params) {
    auto section = Section::createObject();
    section.setSectionID(integer(params, "sectionId"));
    section.setSectionTitle(entryText(params, "sectionTitle"));
    return section;
}

template <class Item, class Section>
void attach(Item& item, Section& section) {
    item.setSection(section);  // the inverse keeps achivements in step
}

// Forwards the seeding interface to the static functions, so that install() can hand them over as
// one object.
class Seeding : public AchievementSeeding {
  public:
    void initDataWithLanguage(const std::string& l) override {
        AchivementInitialization::initDataWithLanguage(l);
    }
    void resetDataWithLanguage(const std::string& l) override {
        AchivementInitialization::resetDataWithLanguage(l);
    }
    void migrateData() override { AchivementInitialization::migrateData(); }
};
}  // namespace

void AchivementInitialization::install() {
    CoreDataInitializer::setAchievementSeeding(std::make_shared<Seeding>());
}

namespace {
// The list last read and its sections: a first launch's fills read it three times.
struct ReadList {
    // The raw file contents act as the cache key: the sections are reused only while the bytes
    // just read equal these.
    base::Data bytes;
    base::Array sections;
};
base::SharedSlot<ReadList> gReadList;
}  // namespace

base::Array AchivementInitialization::sectionEntries() {
    auto bytes = base::readFile(CRFileUtils::resourcePath(kListFileName));
    if (!bytes) return {};
    auto last = gReadList.get();
    // The file is read on each call and only the parsing is saved. Empty bytes mean nothing has
    // been kept yet, so they are not accepted as a match.
    if (!last->bytes.empty() && last->bytes == bytes.value()) return last->sections;
    auto parsed = base::parsePlist(bytes.value());
    // Returns before the cache is written: a bad list is parsed and logged again on the next call,
    // and an earlier good result stays in place.
    if (!parsed || !parsed->isArray()) {
        LOG_WARNING("{} is not a list of sections; no achievements", kListFileName);
        return {};
    }
    // Entries that are not dictionaries are dropped here, so callers can look up keys in what they
    // get without testing its type.
    base::Array out;
    for (const auto& entry : *parsed->getArray())
        if (entry.isDictionary()) out.push_back(entry);
    // Moves the bytes away, so parsing and comparing have to be done by this point.
    last->bytes = std::move(bytes.value());
    last->sections = out;
    return out;
}

namespace {
// The list's target fields of an item of each kind.
void setDaysTarget(AchivementDODays& item, const base::Value& entry) {
    item.setDaysCount(integer(entry, "daysCount"));
}
void setCycledTarget(AchivementDOCycled& item, const base::Value& entry) {
    // The list's keys "trainingId" and "trainigCount" are spelled differently from the stored
    // attributes "trainigId" and "traningCount"; each spelling has to match its own data.
    const base::Value* key = entry.find("trainingId");
    item.setTrainigId(key ? key->stringValue() : std::string());
    item.setTraningCount(integer(entry, "trainigCount"));
}
void setTimedTarget(AchivementDOTimed& item, const base::Value& entry) {
    const base::Value* hours = entry.find("hours");
    item.setTotalHours(hours ? static_cast<float>(hours->doubleValue()) : 0.0f);
}

// A new item with fresh progress, attached to its section.
template <class Item, class Section>
Item addItem(Section& section, const base::Value& entry) {
    auto item = makeItem<Item, Section>(entry);
    // The branch is chosen at compile time because each kind has setters the others lack; with a
    // plain if the template would not compile. The last branch takes the timed kind.
    if constexpr (std::is_same_v<Item, AchivementDODays>) {
        // A never date counts as one day ago in the manager, so the first workout takes the series
        // from 0 to 1.
        item.setTrainigLastDay(kNeverDate);
        setDaysTarget(item, entry);
        item.setComplitedDays(0);
    } else if constexpr (std::is_same_v<Item, AchivementDOCycled>) {
        setCycledTarget(item, entry);
        item.setTrainigCountIsDone(0);
    } else {
        setTimedTarget(item, entry);
        item.setComplitedHours(0.0f);
    }
    attach(item, section);
    return item;
}

template <class Item, class Section>
void fillSection(Section& section, const base::Value& params) {
    // Adds without looking for stored items, so the section must be a new one; a filled section
    // would get its items twice.
    for (const auto& entry : items(params)) addItem<Item>(section, entry);
}

// Brings a stored section up to its list entry by achivementID: listed items are relabelled and
// take the listed target, keeping progress, dates and reached flags; new ones are added; items
// the list no longer has go.
template <class Item, class Section>
void mergeSection(Section& section, const base::Value& params) {
    section.setSectionTitle(entryText(params, "sectionTitle"));
    // Serves both to skip repeated ids and to find items to drop. With 0, 1, 1, 3 listed and 0, 1,
    // 2 stored, 0 and 1 are updated, the second 1 is skipped, 3 is added and 2 is deleted.
    std::set<std::int64_t> listed;
    for (const auto& entry : items(params)) {
        const auto index = integer(entry, "index");
        if (!listed.insert(index).second) continue;
        auto found = section.sectionAchievementById(index);
        if (!found) {
            addItem<Item>(section, entry);
            continue;
        }
        // Wraps the same stored object in the kind's own type, so the setters below change the
        // existing row and its progress is kept.
        Item item(found.object());
        item.setAchivementTitle(entryText(entry, "title"));
        item.setAchivementCompleteText(entryText(entry, "completeText"));
        if constexpr (std::is_same_v<Item, AchivementDODays>)
            setDaysTarget(item, entry);
        else if constexpr (std::is_same_v<Item, AchivementDOCycled>)
            setCycledTarget(item, entry);
        else
            setTimedTarget(item, entry);
    }
    // Has to follow the loop, since only then does the set hold all listed ids. Items just added
    // are in it too and therefore stay.
    for (const auto& item : section.achivements())
        if (!listed.count(item.achivementID())) CrManagedObject::deleteObject(item);
}

// The kind number and the template arguments must name the same kind: the stored section is
// wrapped as Section without a check.
template <class Item, class Section>
void migrateSection(int kind, const base::Value& params) {
    auto stored = AchivementSection::achivementSectionByType(kind);
    if (!stored) {
        auto section = makeSection<Section>(params);
        if (!section) return;
        // Only the cycled section has these two fields. The start values must equal those in
        // setDataForSectionCycledSectionWithParams(), so a section added by migration behaves like
        // one from a first fill.
        if constexpr (std::is_same_v<Section, AchivementSectionCycled>) {
            section.setTrainingLastTime(kNeverDate);
            section.setTrainingLastId("a");
        }
        fillSection<Item>(section, params);
        return;
    }
    Section section(stored.object());
    mergeSection<Item>(section, params);
}
}  // namespace

void AchivementInitialization::setDataForSectionDaysSectionWithParams(const base::Value& params) {
    auto section = makeSection<AchivementSectionDays>(params);
    if (!section) return;
    fillSection<AchivementDODays>(section, params);
}

void AchivementInitialization::setDataForSectionCycledSectionWithParams(const base::Value& params) {
    auto section = makeSection<AchivementSectionCycled>(params);
    if (!section) return;
    // Never date and "a" together mean that no workout has finished yet; the chain rule tests for
    // both and lets the first workout start a chain at 1.
    section.setTrainingLastTime(kNeverDate);
    section.setTrainingLastId("a");
    fillSection<AchivementDOCycled>(section, params);
}

void AchivementInitialization::setDataForSectionTimedSectionWithParams(const base::Value& params) {
    auto section = makeSection<AchivementSectionTimed>(params);
    if (!section) return;
    fillSection<AchivementDOTimed>(section, params);
}

// Creates rows without checking what is stored, so a second call would add a second set of
// sections.
void AchivementInitialization::initDataWithLanguage(const std::string&) {
    for (const auto& params : sectionEntries()) {
        switch (integer(params, "sectionId")) {
            case 0:
                setDataForSectionDaysSectionWithParams(params);
                break;
            case 1:
                setDataForSectionCycledSectionWithParams(params);
                break;
            case 2:
                setDataForSectionTimedSectionWithParams(params);
                break;
            default:
                break;
        }
    }
}

// Neither creates nor deletes: a section or item that is not stored is skipped, and a stored item
// the list does not name keeps its old text.
void AchivementInitialization::resetDataInSectionWithId(int sectionId, const base::Value& params) {
    auto section = AchivementSection::achivementSectionByType(sectionId);
    if (!section) return;
    section.setSectionTitle(entryText(params, "sectionTitle"));
    for (const auto& entry : items(params)) {
        auto item = section.sectionAchievementById(integer(entry, "index"));
        if (!item) continue;
        item.setAchivementTitle(entryText(entry, "title"));
        item.setAchivementCompleteText(entryText(entry, "completeText"));
    }
}

void AchivementInitialization::resetDataWithLanguage(const std::string&) {
    for (const auto& params : sectionEntries()) {
        resetDataInSectionWithId(static_cast<int>(integer(params, "sectionId")), params);
        WorkoutDatabase::shared()->saveContext();
    }
}

void AchivementInitialization::clearDataInSectionWithId(int sectionId) {
    auto section = AchivementSection::achivementSectionByType(sectionId);
    if (!section) return;
    // The items go first because they are reached through the section. Nothing is saved here, so
    // that is up to the caller.
    for (const auto& item : section.achivements()) CrManagedObject::deleteObject(item);
    CrManagedObject::deleteObject(section);
}

// Visits listed entries only: a listed kind not yet stored is created with fresh progress, and a
// stored kind the list does not name is left as it is.
void AchivementInitialization::migrateData() {
    // Every kind is brought up to the list in place: an update never takes earned progress.
    for (const auto& params : sectionEntries()) {
        switch (integer(params, "sectionId")) {
            case 0:
                migrateSection<AchivementDODays, AchivementSectionDays>(0, params);
                break;
            case 1:
                migrateSection<AchivementDOCycled, AchivementSectionCycled>(1, params);
                break;
            case 2:
                migrateSection<AchivementDOTimed, AchivementSectionTimed>(2, params);
                break;
            default:
                break;
        }
    }
    WorkoutDatabase::shared()->saveContext();
}
