#pragma once
// A tab that job editors share: it shows and reads its own part of the job's
// form, so an editor walks its sections in tab order instead of naming each.
#include <functional>
#include <vector>

template <typename Part>
class TJobSection {
public:
    virtual ~TJobSection() = default;

    // False when the stored part cannot be shown as it is (the section has said
    // why): saving would put the section's defaults over it.
    virtual bool ShowSection(const Part& part) = 0;
    virtual void ReadSection(Part& part) const = 0;
};

// The sections of one editor over its form, which holds each section's part.
template <typename Form>
class TJobSections {
public:
    template <typename Part>
    void Add(TJobSection<Part>* section)
    {
        shows_.push_back([section](const Form& form) { return section->ShowSection(form); });
        reads_.push_back([section](Form& form) { section->ReadSection(form); });
    }

    // Every section shows its part, even after one could not.
    bool Show(const Form& form) const
    {
        bool shown = true;
        for (const auto& show : shows_) shown = show(form) && shown;
        return shown;
    }

    void Read(Form& form) const
    {
        for (const auto& read : reads_) read(form);
    }

private:
    std::vector<std::function<bool(const Form&)>> shows_;
    std::vector<std::function<void(Form&)>> reads_;
};
