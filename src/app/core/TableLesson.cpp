/*
 * Finds exercise tables in the store through named fetch templates and reads the parts of a table
 * that need more than a plain get. The static finders pass a template name and its variables to
 * the entity helpers and wrap the results as TableLesson values; the lookup by exercise goes
 * through the lookup by table id. A table keeps its exercises as one text of ids separated by
 * semicolons, which the count and the exercise list split anew on each call.
 */
#include "app/core/TableLesson.h"

#include <algorithm>
#include <array>

#include "app/core/CRFileUtils.h"
#include "app/core/FitnessLesson.h"
#include "app/core/NSMutableArrayShuffling.h"
#include "app/core/PlannedTableLesson.h"
#include "platform/base/Text.h"
#include "platform/store/Context.h"

TableLesson TableLesson::tableLessonById(const std::string& lessonId) {
    return TableLesson(
        lastFromTemplate("table_lesson_by_id", {{"lessonId", base::Value(lessonId)}}, kEntityName));
}

std::string TableLesson::tableLessonIdForFitnessLessonId(const std::string& fitnessLessonId) {
    std::string id = fitnessLessonId;
    // Both letters go wherever they stand in the id, so the two sides of an exercise share one
    // table; an id without them just gains the "n", as "12" gives "n12".
    std::erase(id, 'a');
    std::erase(id, 'b');
    return "n" + id;
}

TableLesson TableLesson::tableLessonByFitnessLessonId(const std::string& fitnessLessonId) {
    return tableLessonById(tableLessonIdForFitnessLessonId(fitnessLessonId));
}

std::vector<TableLesson> TableLesson::tableLessonsByCategory(int category, bool needSort) {
    // The builder's zones (0 upper body, 1 abdomen, 2 thighs) are stored as 2 upper body, 3 core
    // and 4 legs; 1 (cardio) has no zone of its own.
    static constexpr std::array<const char*, 3> kStoredCategory = {"2", "3", "4"};
    // Zone 0 reads "2" and zone 2 reads "4"; -1 or 3 would index outside the array, so this check
    // must stay ahead of the lookup.
    if (category < 0 || category >= static_cast<int>(kStoredCategory.size())) return {};
    auto list = wrap<TableLesson>(fromTemplate(
        "table_lessons_by_category",
        {{"char", base::Value(kStoredCategory[static_cast<std::size_t>(category)])}}, kEntityName));
    std::sort(list.begin(), list.end(), [](const TableLesson& a, const TableLesson& b) {
        return a.lessonTitle() < b.lessonTitle();
    });
    if (!needSort) shuffle(list);
    return list;
}

std::vector<TableLesson> TableLesson::tableLessonsByLight(bool light) {
    return wrap<TableLesson>(fromTemplate("table_lessons_by_light",
                                          {{"lessonIsLight", base::Value(light)}}, kEntityName));
}

std::vector<TableLesson> TableLesson::tableLessonsByCategoryNeedLight(int category,
                                                                      bool needLight) {
    // The category here is the stored number itself, not a builder zone: 2 asks for "2", while
    // tableLessonsByCategory(2, ...) asks for "4".
    auto list = wrap<TableLesson>(fromTemplate("table_lessons_by_category_by_light",
                                               {{"char", base::Value(std::to_string(category))},
                                                {"lessonIsLight", base::Value(needLight)}},
                                               kEntityName));
    shuffle(list);
    return list;
}

std::optional<std::string> TableLesson::lessonIconId() const {
    auto v = get("lessonIconId");
    if (v.isNull()) return std::nullopt;
    return v.stringValue();
}

void TableLesson::setLessonIconId(const std::optional<std::string>& v) {
    // Stays null when there is no id, so that the getter gives nullopt back and not an empty text.
    base::Value value;
    if (v) value = base::Value(*v);
    put("lessonIconId", std::move(value));
}

std::optional<bool> TableLesson::lessonIconFlip() const {
    auto v = get("lessonIconFlip");
    if (v.isNull()) return std::nullopt;
    return v.boolValue();
}

void TableLesson::setLessonIconFlip(std::optional<bool> v) {
    base::Value value;
    if (v) value = base::Value(*v);
    put("lessonIconFlip", std::move(value));
}

// Counts the listed ids, known or not, so it can be larger than the list
// fitnessLessonsInTableLesson returns.
std::size_t TableLesson::fitnessLessonsCount() const {
    return base::text::split(lessonFitnessIds(), ";").size();
}

std::vector<FitnessLesson> TableLesson::fitnessLessonsInTableLesson() const {
    std::vector<FitnessLesson> out;
    for (const auto& id : base::text::split(lessonFitnessIds(), ";"))
        if (auto lesson = FitnessLesson::fitnessLessonById(id)) out.push_back(lesson);
    return out;
}

std::string TableLesson::iconPath() const {
    return CRFileUtils::resourcePath("icon_" + lessonIconId().value_or("") + "@2x.jpg");
}

std::vector<PlannedTableLesson> TableLesson::plannedTableLesson() const {
    return getRelatedSet<PlannedTableLesson>("plannedTableLesson");
}
