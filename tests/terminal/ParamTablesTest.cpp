// The rules the field and request tables must keep, row by row: what a new
// row has to bring so that the page, the command line and the replies all
// find what they need in it.

#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/ParamRequestTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

struct SGroup {
    const char* name;
    std::span<const SParamField> fields;
};

const SGroup GROUPS[] = {{"params", PARAM_FIELD_TABLE}, {"wifi", WIFI_FIELD_TABLE}};

bool Filled(const char* text)
{
    return text && *text;
}

// Member pointers have no order: a list that refuses a second copy.
template <typename T>
bool AddOnce(std::vector<T>& seen, T value)
{
    if (std::find(seen.begin(), seen.end(), value) != seen.end())
        return false;
    seen.push_back(value);
    return true;
}

TEST(ParamTables, EveryFieldBringsItsPositionLabelsOptionKeyAndControl)
{
    std::set<std::string> controlIds;  // one page holds both groups
    std::vector<ParamField> members;
    for (const SGroup& group : GROUPS) {
        SCOPED_TRACE(group.name);
        std::set<int> positions;
        std::set<std::string> options;
        std::set<std::string> keys;
        for (const SParamField& field : group.fields) {
            SCOPED_TRACE(field.option);
            EXPECT_TRUE(positions.insert(field.position).second) << "position " << field.position;
            EXPECT_GE(field.position, 1);
            EXPECT_LE(field.position, static_cast<int>(group.fields.size()));
            EXPECT_TRUE(AddOnce(members, field.member));
            EXPECT_TRUE(Filled(field.name.zh) && Filled(field.name.en));
            EXPECT_TRUE(Filled(field.label.templateText));
            if (field.label.applied) {
                EXPECT_TRUE(Filled(field.label.applied->zh) && Filled(field.label.applied->en));
            }
            EXPECT_TRUE(Filled(field.cliLabel));
            EXPECT_TRUE(options.insert(field.option).second) << "option --" << field.option;
            EXPECT_TRUE(keys.insert(field.jsonKey).second) << "key " << field.jsonKey;
            // Every JSON document and profile keys the value by its option in snake case.
            std::string snake = field.option;
            std::replace(snake.begin(), snake.end(), '-', '_');
            EXPECT_EQ(field.jsonKey, snake);
            ASSERT_TRUE(Filled(field.editId) && Filled(field.label.id));
            // A secret is masked in the window (with its "Show password" box) and in the CLI alike.
            EXPECT_EQ(field.secret, field.showPasswordId != nullptr);
            if (field.showPasswordId) {
                EXPECT_TRUE(controlIds.insert(field.showPasswordId).second) << field.showPasswordId;
            }
            EXPECT_TRUE(controlIds.insert(field.editId).second) << field.editId;
            EXPECT_TRUE(controlIds.insert(field.label.id).second) << field.label.id;
        }
    }
    // Every value of the page has its row; the status text and the counters have none.
    EXPECT_EQ(members.size(), PARAM_FIELD_COUNT + 2);
    EXPECT_EQ(FindParamField(&SParsetMembers::m_strWifiStatus), nullptr);
    EXPECT_EQ(FindParamField(&SParsetMembers::m_strTurnAngle), &PARAM_FIELD_TABLE[8]);
}

TEST(ParamTables, RangedFieldsAreNumbersWhoseMessageNamesTheRange)
{
    int ranged = 0;
    for (const SGroup& group : GROUPS) {
        for (const SParamField& field : group.fields) {
            if (!field.range)
                continue;
            SCOPED_TRACE(field.option);
            ++ranged;
            EXPECT_TRUE(field.number);
            EXPECT_LT(field.range->min, field.range->max);
            const std::string span =
                std::to_string(field.range->min) + "~" + std::to_string(field.range->max);
            EXPECT_NE(std::string(field.range->message.zh).find(span), std::string::npos);
            EXPECT_NE(std::string(field.range->message.en).find(span), std::string::npos);
        }
    }
    EXPECT_EQ(ranged, 4);
}

TEST(ParamTables, EveryRequestHasOneRowWithItsSentenceAnswerCounterAndTexts)
{
    std::set<int> timers;
    std::set<std::string_view> answers;
    std::vector<int SParsetMembers::*> counters;
    for (const SParamRequest& request : PARAM_REQUESTS) {
        SCOPED_TRACE(request.what);
        EXPECT_TRUE(timers.insert(request.timer).second);
        EXPECT_EQ(FindParamRequest(request.timer), &request);
        EXPECT_EQ(&ParamRequestOf(request.timer), &request);
        EXPECT_TRUE(answers.insert(request.answer).second);
        EXPECT_TRUE(AddOnce(counters, request.ticks));
        // A request either sends a fixed sentence or builds one from its fields.
        EXPECT_EQ(request.readSentence.has_value(), request.setTag.empty());
        EXPECT_FALSE(request.fields.empty());
        EXPECT_GT(request.limit, 0);
        for (const STextPair& text :
             {request.progress, request.tick, request.timeout, request.success, request.portNotOpen})
            EXPECT_TRUE(Filled(text.zh) && Filled(text.en));
        EXPECT_NE(std::string(request.tick.zh).find("%d"), std::string::npos);
        EXPECT_NE(std::string(request.tick.en).find("%d"), std::string::npos);
    }
    EXPECT_EQ(timers, (std::set<int>{TIMER_PARAM_READ, TIMER_PARAM_SET, TIMER_WIFI_READ, TIMER_WIFI_SET}));
    EXPECT_EQ(FindParamRequest(0), nullptr);
    EXPECT_EQ(FindParamRequest(5), nullptr);
    std::vector<ParamTimer> searched(ANSWER_SEARCH_ORDER.begin(), ANSWER_SEARCH_ORDER.end());
    std::sort(searched.begin(), searched.end());
    EXPECT_EQ(searched, (std::vector<ParamTimer>{TIMER_PARAM_READ, TIMER_PARAM_SET, TIMER_WIFI_READ,
                                                 TIMER_WIFI_SET}));
}

}  // namespace
