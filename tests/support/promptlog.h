#pragma once

#include "base/prompts.h"

#include <functional>
#include <QList>
#include <QQueue>

// Records every prompt the program shows during a test and answers it:
// with the next queued answer when there is one, else as a user who presses
// OK on message boxes, cancels file dialogs, rejects dialogs and closes
// pop-up menus without a choice.
class PromptLog
{
public:
    struct Entry
    {
        Prompts::Kind kind;
        QString title;
        QString text;
        QString filter;
        bool hadParent;
        QString selectedFilter = QString(); // save dialogs: the filter selected at first
    };

    static PromptLog &instance();
    // Makes this log the responder of Prompts.
    static void install();

    void clear();
    // Queues the answer to the next prompt (see Prompts::Responder).
    void answer(const QVariant &value);
    // Queues a function that answers the next prompt, e.g. one that fills a dialog.
    void answerWith(std::function<QVariant(const Prompts::Request &)> answer);

    const QList<Entry> &entries() const { return shown; }
    int count() const { return shown.size(); }
    int count(Prompts::Kind kind) const;
    Entry last() const { return shown.isEmpty() ? Entry {} : shown.last(); }

private:
    QVariant respond(const Prompts::Request &request);

    QList<Entry> shown;
    QQueue<std::function<QVariant(const Prompts::Request &)>> answers;
};
