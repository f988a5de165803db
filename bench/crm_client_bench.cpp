// The CRM client's main-loop costs: a restart that reads saved state with 10,000 queued events,
// storing a settings reply of 1,000 settings and the manager's pass over them. Goal for each:
// under 50 ms on the main loop.
#include <benchmark/benchmark.h>
#include <duktape.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCGetUserOffersRequest.h"
#include "crm/client/QVCOffer.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCScriptContext.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "platform/base/RunLoop.h"

namespace {

namespace api = com::nevoria::crm::server::core::api2;

// Points CORVANA_HOME at a new empty directory, so that state saved by an earlier benchmark or run
// isn't picked up; call it before making a client. mkdtemp fills in the X's in place, hence the
// mutable string, and setenv copies the path, so the string may go away afterwards.
void freshHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvana-crm-bench-XXXXXX").string();
    char* dir = mkdtemp(pattern.data());
    setenv("CORVANA_HOME", dir, 1);
}

void BM_RestartWith10000QueuedEvents(benchmark::State& state) {
    freshHome();
    base::RunLoop::main();
    {
        auto client = QVCRM::create();
        for (int i = 0; i < 10000; ++i) {
            // Ids run from 100 to 149 and names over 7 values; as 50 and 7 share no factor, the
            // events cover 350 different pairs.
            client->trackEvent(std::uint64_t(100 + i % 50),
                               std::string("setting-") + std::to_string(i % 7),
                               base::Dictionary{{"screen", base::Value("home")}});
        }
        // Saves the queue so that the clients made in the timed loop have 10,000 events to read.
        client->archive();
    }
    for (auto _ : state) {
        // Each pass makes a client and lets go of it at the end of the body, inside the timed
        // part.
        auto client = QVCRM::create();
        benchmark::DoNotOptimize(client->events().size());
    }
    state.SetLabel("goal: under 50 ms");
}
BENCHMARK(BM_RestartWith10000QueuedEvents)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsReplyOf1000Settings(benchmark::State& state) {
    freshHome();
    base::RunLoop::main();
    api::GetUserOffersResponse offers;
    for (int i = 0; i < 1000; ++i) {
        auto* s = offers.add_settings();
        s->set_setting_id(std::to_string(i));
        s->set_name("setting " + std::to_string(i));
        s->set_settings(R"({"type":"apps","title":"An application","url":"https://example.org"})");
        s->set_param(i);
        s->set_type("default");
    }
    api::Message envelope;
    envelope.set_correlation_id(100);
    envelope.set_status(200);
    // The reply is nested: the settings are serialized into the envelope's payload, and then the
    // envelope itself. Both happen once here, so the loop pays for decoding and storing the reply
    // but not for building it.
    envelope.set_payload(offers.SerializeAsString());
    std::string bytes = envelope.SerializeAsString();
    // One client serves all passes, so after the first pass the same 1,000 ids arrive again.
    auto client = QVCRM::create();
    for (auto _ : state) {
        auto request = RXRequest::request<QVCGetUserOffersRequest>();
        auto plain = RXMessage::messageFromData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size());
        auto response =
            std::static_pointer_cast<RXResponse>(request->specificMessageFromMessage(plain));
        client->processResponse(response);
        base::RunLoop::main().runPending();  // the posted completion and the write
        benchmark::DoNotOptimize(client->settings()->size());
    }
    state.SetLabel("goal: under 50 ms");
}
BENCHMARK(BM_SettingsReplyOf1000Settings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The manager's pass over 1,000 stored settings: 997 promoted applications, their order, the
// buttons and the redirects; the typed objects are made on the first pass and refreshed after.
void BM_SettingsPassOf1000Settings(benchmark::State& state) {
    freshHome();
    base::RunLoop::main();
    QVCRM::Settings settings;
    base::Array order;
    for (int i = 0; i < 997; ++i) {
        const std::string id = "app-" + std::to_string(i);
        auto record = std::make_shared<QVCSetting>();
        record->setSettingId(id);
        // The literals and the number join into one JSON text; for i = 5 the scheme reads other5.
        record->setSettings(R"({"type":"app","title":"An application","app_id":"1234567",)"
                            R"("scheme":"other)" +
                            std::to_string(i) + R"(","state":"sale","version":2})");
        settings[id] = record;
        order.push_back(id);
    }
    // Takes a ready value, where the application records above take JSON text. The three records
    // added with it bring the 997 applications to 1,000.
    auto add = [&settings](const std::string& id, base::Value value) {
        settings[id] = std::make_shared<QVCSetting>(id, std::move(value));
    };
    add("apps", base::Value::dictionary({{"type", "apps"}, {"apps", base::Value(order)}}));
    add("buttons", base::Value::dictionary({{"type", "app_buttons"}}));
    add("redirects", base::Value::dictionary({{"type", "redirects"},
                                              {"patterns", base::Value::array({"^https://t/"})}}));
    QVCRM::sharedInstance()->setSettings(settings);
    auto manager = QVCBaseManager::defaultManager();
    manager->setupSettingHandlers();
    for (auto _ : state) {
        manager->processSettings();
        base::RunLoop::main().runPending();  // the notices
        benchmark::DoNotOptimize(manager->apps().size());
    }
    state.SetLabel("goal: under 50 ms");
}
BENCHMARK(BM_SettingsPassOf1000Settings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scripts of a typical container: a helper script and a main script that builds the page.
const std::vector<std::string> kContentScripts = {
    "function row(k, v) { return '<tr><td>' + k + '</td><td>' + v + '</td></tr>'; }\n"
    "function page(body) { return '<html><body style=\"color:' + color + '\">' + body +"
    " '</body></html>'; }"};
// Needs row and page from the helper script, so it runs after it. With days = 7 it builds the rows
// from Day 1 with 0 to Day 7 with 12, and leaves the page in the global result.
const std::string kContentMain =
    "var rows = ''; for (var i = 0; i < days; i++) rows += row('Day ' + (i + 1), i * 2);\n"
    "result = page('<h1>' + title + ', ' + valueForKeyPath(user, 'name') + '</h1><table>' +"
    " rows + '</table>');";

// One evaluation of a typical container: a fresh heap, its variables and the offer's
// parameters as globals, then the scripts.
void BM_ContentScriptEvaluation(benchmark::State& state) {
    const base::Dictionary vars{{"title", "Keep going"}, {"color", "#ff8800"}, {"days", 7}};
    const base::Dictionary params{
        {"type", "banner_offer"},
        {"priority", 5},
        {"user", base::Value::dictionary({{"name", "Ann"}, {"workouts", 12}})}};
    const std::vector<std::string>& scripts = kContentScripts;
    const std::string& main = kContentMain;
    for (auto _ : state) {
        auto content = QVCScriptContext::evaluate(vars, params, scripts, main);
        benchmark::DoNotOptimize(content);
    }
    state.SetLabel("goal: under 2 ms");
}
BENCHMARK(BM_ContentScriptEvaluation)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: the engine alone on the same scripts and globals, with its default heap and
// no limits.
duk_ret_t bareValueForKeyPath(duk_context* ctx) {
    // Index 0 is the object and index 1 the key; returning 1 hands the pushed property, on top of
    // the stack, to the script.
    duk_get_prop_string(ctx, 0, duk_require_string(ctx, 1));  // the scripts look one key deep
    return 1;
}

void BM_BareDuktapeEvaluation(benchmark::State& state) {
    // The same globals as in BM_ContentScriptEvaluation, written as JSON text, which is why the
    // strings carry their own quotes.
    const std::pair<const char*, const char*> globals[] = {
        {"color", R"("#ff8800")"},
        {"days", "7"},
        {"priority", "5"},
        {"title", R"("Keep going")"},
        {"type", R"("banner_offer")"},
        {"user", R"({"name":"Ann","workouts":12})"}};
    for (auto _ : state) {
        duk_context* ctx = duk_create_heap_default();
        for (const auto& [name, json] : globals) {
            duk_push_string(ctx, json);
            // Decodes in place at the top of the stack; the put then pops the value, so the stack
            // is level for the next global.
            duk_json_decode(ctx, -1);
            duk_put_global_string(ctx, name);
        }
        for (const auto& script : kContentScripts)
            duk_eval_lstring_noresult(ctx, script.data(), script.size());
        // Registered with two arguments, so a call that passes fewer gets undefined for the rest
        // and the indexes stay valid. It must be in place before the main script, which calls it.
        duk_push_c_function(ctx, bareValueForKeyPath, 2);
        duk_put_global_string(ctx, "valueForKeyPath");
        duk_eval_lstring_noresult(ctx, kContentMain.data(), kContentMain.size());
        duk_get_global_string(ctx, "result");
        // Copied into a string before the heap is destroyed, since the returned pointer belongs to
        // the heap.
        std::string result = duk_safe_to_string(ctx, -1);
        benchmark::DoNotOptimize(result);
        duk_destroy_heap(ctx);
    }
    state.SetLabel("reference for BM_ContentScriptEvaluation");
}
BENCHMARK(BM_BareDuktapeEvaluation)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Scripts that would run away: each evaluation is run twice in a row with the default limits
// (16 MB, 0.5 s) and must give no content; the worst real time of one evaluation is recorded.
// Goal: under 1 s.
struct Runaway {
    const char* name;
    const char* script;
};
// The benchmark's argument picks a script by index. The first catches its own allocation error and
// goes on to set result, and the last sets it before looping, so a result that was set must not
// count as content by itself. The second tests 10,000 letters with no b among them, which drives a
// backtracking matcher through the many ways to split them.
const Runaway kRunaways[] = {
    {"heap filled inside try/catch",
     "var a = []; try { for (;;) a.push(new Array(1000)); } catch (e) {} result = 'x';"},
    {"(a+)+b on a long input",
     "result = /(a+)+b/.test(new Array(10001).join('a')) ? 'match' : 'none';"},
    {"busy loop", "result = 'x'; for (;;) {}"},
};

void BM_RunawayScriptStopsWithinItsLimit(benchmark::State& state) {
    const Runaway& runaway = kRunaways[state.range(0)];
    double worst = 0;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            const auto start = std::chrono::steady_clock::now();
            auto content = QVCScriptContext::evaluate({}, {}, {runaway.script}, std::nullopt);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // Kept as a maximum, in seconds, over all rounds, since the mean of the iterations
            // would hide one slow evaluation.
            worst = std::max(worst, took.count());
            if (content) state.SkipWithError("a runaway script gave content");
        }
    }
    state.counters["worst_s"] = worst;
    state.SetLabel(std::string(runaway.name) + "; goal: no content, worst under 1 s");
}
// The range must match the indexes of kRunaways, 0 to 2. Three iterations of two rounds give six
// evaluations of each script.
BENCHMARK(BM_RunawayScriptStopsWithinItsLimit)
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Selection at a checkpoint among 200 offers, a quarter of them at that checkpoint.
void BM_CheckpointSelectionOver200Offers(benchmark::State& state) {
    freshHome();
    base::RunLoop::main();
    auto manager = QVCBaseManager::defaultManager();
    manager->updateContainersWithSettings(
        {std::make_shared<QVCSetting>(
             "box", base::Value::dictionary({{"type", "alert"}, {"content", "Well done"}})),
         std::make_shared<QVCSetting>(
             "page", base::Value::dictionary({{"type", "banner"}, {"content", "<p>Hi</p>"}}))});
    std::vector<QVCSettingPtr> records;
    for (int i = 0; i < 200; ++i) {
        // Multiples of 4 are even, so the 50 offers at workout_finished are all banner offers.
        // Their priorities are the odd numbers from 1 to 49, each held by two offers; 49, for
        // example, belongs to offers 48 and 148.
        const std::string checkpoint = i % 4 == 0 ? "workout_finished" : "main_screen_opened";
        records.push_back(std::make_shared<QVCSetting>(
            "offer-" + std::to_string(i),
            base::Value::dictionary({{"type", i % 2 ? "alert_offer" : "banner_offer"},
                                     {"priority", 1 + i % 50},
                                     {"checkpoint", checkpoint},
                                     {"container", i % 2 ? "box" : "page"}})));
    }
    manager->updateOffersWithSettings(records);
    const std::optional<std::vector<std::string>> kinds = std::vector<std::string>{
        "alert_offer", "banner_offer", "rate_offer", "healthkit_offer", "notifications_offer"};
    for (auto _ : state) {
        auto offer = manager->selectOffer("workout_finished", kinds);
        benchmark::DoNotOptimize(offer);
    }
    state.SetLabel("goal: under 10 ms");
}
BENCHMARK(BM_CheckpointSelectionOver200Offers)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// Supplies main(), which runs the registered benchmarks; it stays outside the unnamed namespace
// because main must be a global function.
BENCHMARK_MAIN();
