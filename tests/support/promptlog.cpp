/*
 * Answers the program's prompts in code and records each request on the way. Queued answers go out
 * in the order they were added, one per prompt; once they run out, the kind of prompt decides the
 * reply. The log is one shared instance, so entries and unused answers stay until cleared.
 */
#include "promptlog.h"

#include <QDialog>

PromptLog &PromptLog::instance()
{
    static PromptLog log;
    return log;
}

void PromptLog::install()
{
    Prompts::setResponder(
            [](const Prompts::Request &request) { return instance().respond(request); });
}

void PromptLog::clear()
{
    shown.clear();
    answers.clear();
}

void PromptLog::answer(const QVariant &value)
{
    answers.enqueue([value](const Prompts::Request &) { return value; });
}

void PromptLog::answerWith(std::function<QVariant(const Prompts::Request &)> answer)
{
    answers.enqueue(std::move(answer));
}

int PromptLog::count(Prompts::Kind kind) const
{
    int n = 0;
    for (const Entry &entry : shown)
        n += entry.kind == kind ? 1 : 0;
    return n;
}

QVariant PromptLog::respond(const Prompts::Request &request)
{
    shown.append({request.kind,
                  request.title,
                  request.text,
                  request.filter,
                  request.parent != nullptr,
                  request.selectedFilter});
    // The answer leaves the queue before it runs, so it may queue others, and its own prompt is
    // already in the log.
    if (!answers.isEmpty())
        return answers.dequeue()(request);
    switch (request.kind) {
    case Prompts::OpenFile:
    case Prompts::SaveFile:
    case Prompts::Folder:
    case Prompts::Menu:
        return QString();
    case Prompts::Dialog:
        return int(QDialog::Rejected);
    case Prompts::Question:
        return int(QMessageBox::No);
    default:
        return int(QMessageBox::Ok);
    }
}
