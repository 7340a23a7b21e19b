// The command bar's core half: running a submitted line, the draft and its hint, the suggestions.
#include "app/commands/commands.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "chart/chart_studies.hpp"

namespace app::commands {

base::Result<std::string> studyLabel(std::string_view tag, std::string_view args) {
    const chart::chart_studies::Spec spec = TRY(chart::chart_studies::parse(tag, args));
    return chart::chart_studies::label(spec);
}

void search(App& app, std::string_view text) {
    if (text.size() > command::maxCommandBytes) {
        app.status.set(commandTooLong, true);
    } else if (const base::Result<void> done = execute(app, command::trim(text)); !done) {
        // The executor has put the congress view's own error text in the notice, which says
        // more than the error's name.
        const bool explained = done.error() == base::Error::CongressUnavailable && app.status.isError &&
                               !app.status.text.empty();
        if (!explained) app.status.show(done.error());
    }
    kesto_redraw();
}

void setDraft(App& app, std::string_view text) {
    if (app.commands.toolbarDraft.update(text)) kesto_redraw();
}

const char* hint(App& app) {
    const command::HintContext context{app.registry, studyLabel};
    app.commands.hint = app.commands.toolbarDraft.hint(context);
    return app.commands.hint.c_str();
}

const char* suggestions(App& app, std::string_view draft) {
    app.commands.suggestions = command::suggestionsJson(command::suggestions(app.registry, draft));
    return app.commands.suggestions.c_str();
}

bool opensTicket(const App& app, std::string_view text) {
    return text.size() <= command::maxCommandBytes && command::opensTicket(app.registry, text);
}

} // namespace app::commands
