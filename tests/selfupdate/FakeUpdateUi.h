#pragma once
// The shell's side of the update, recorded: answers questions from scripted queues (No when a
// queue runs dry) and keeps every question, message and progress display it was given. With
// modalMs set, each question keeps the event loop running that long before it is answered, as a
// modal message box does, and the most questions open at once are counted.

#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <deque>

#include "selfupdate/UpdateUi.h"

struct FakeUpdateUi : ornivel::UpdateUi {
    std::deque<bool> downloadAnswers;
    std::deque<bool> applyAnswers;
    int modalMs = 0;

    QStringList titles;
    int downloadQuestions = 0;
    int applyQuestions = 0;
    QStringList messages;
    QStringList captions;
    QStringList labels;
    QList<std::pair<int, int>> bars; // (maximum, position)
    bool progressVisible = false;
    int progressClosed = 0;
    int mainWindowClosed = 0;
    int openQuestions = 0;
    int mostOpenAtOnce = 0;

    bool AskYesNo(const QString& title, const QString& text) override {
        titles << title;
        ++openQuestions;
        mostOpenAtOnce = std::max(mostOpenAtOnce, openQuestions);
        if (modalMs > 0)
            QTest::qWait(modalMs);
        --openQuestions;
        std::deque<bool>* answers = nullptr;
        if (text == QString::fromUtf16(ornivel::kNewVersionQuestion)) {
            ++downloadQuestions;
            answers = &downloadAnswers;
        } else if (text == QString::fromUtf16(ornivel::kApplyQuestion)) {
            ++applyQuestions;
            answers = &applyAnswers;
        } else {
            messages << QStringLiteral("unexpected question: ") + text;
            return false;
        }
        if (answers->empty())
            return false;
        const bool answer = answers->front();
        answers->pop_front();
        return answer;
    }
    void ShowMessage(const QString& text) override { messages << text; }
    bool IsProgressVisible() const override { return progressVisible; }
    void ShowProgress(const QString& caption) override {
        captions << caption;
        progressVisible = true;
    }
    void SetProgress(int maximum, int position, const QString& label) override {
        bars.append({maximum, position});
        labels << label;
    }
    void CloseProgress() override {
        progressVisible = false;
        ++progressClosed;
    }
    void CloseMainWindow() override { ++mainWindowClosed; }
};
