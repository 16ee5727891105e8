#pragma once

#include "Prompt.h"

#include <QList>
#include <QQueue>

#include <functional>

namespace platform {

// Answers message boxes and modal windows from a script and records what the
// program showed. A box with no scripted answer takes its default button, a
// modal window with no script is rejected, so a test never blocks.
class FakePrompt : public PromptHandler
{
public:
    FakePrompt() { setPromptHandler(this); }
    ~FakePrompt() override { setPromptHandler(nullptr); }

    // Queued as an answer: the user presses Esc or the title bar's close. A
    // box that takes them answers as the real one does; a box that only its
    // buttons can answer stays, and the next queued answer is its button.
    static constexpr int Escape = -1;

    QList<MessageBoxRequest> shown;
    QQueue<int> answers;
    int escapesRefused = 0;
    QQueue<std::function<int(QDialog &)>> dialogScripts;
    QQueue<QString> inputAnswers;
    QStringList inputPrompts;

    int messageBox(const MessageBoxRequest &request) override
    {
        shown.append(request);
        while (!answers.isEmpty()) {
            const int answer = answers.dequeue();
            if (answer != Escape)
                return answer;
            if (request.escapeAnswer() != 0)
                return request.escapeAnswer();
            ++escapesRefused;
        }
        return request.defaultAnswer();
    }

    int execDialog(QDialog &dialog) override
    {
        if (dialogScripts.isEmpty())
            return 0;
        return dialogScripts.dequeue()(dialog);
    }

    QString inputBox(const QString &prompt, const QString &, const QString &defaultText) override
    {
        inputPrompts.append(prompt);
        return inputAnswers.isEmpty() ? defaultText : inputAnswers.dequeue();
    }

    const MessageBoxRequest &last() const { return shown.last(); }
};

} // namespace platform
