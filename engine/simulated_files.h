// A model of the files of a run, for runs that are told or foreseen rather
// than carried out (the dry run, the agenda, the days a catch-up makes up).
//
// The model starts from a FileProbe and follows every step that it carries
// out: a copy gives the target the source's content, a move gives it and
// takes the source away, a remove takes the target away. Whether a step
// fails, with which reason, or has nothing to do, is decided by the step
// rules (step_rules.h) over what the probe saw and the steps since: a
// missing or unresolvable source, a display file that may not be replaced
// (read-only, a directory, a directory where no file can be created). The
// model knows one file system: a move is a rename. Steps that would be
// carried out are "planned".
//
// Content is tracked by origin: each file holds the first content of some
// file (or nothing), so changes() tells what the disk must become for the
// model's state: which files take which first content, which go away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/name_table.h"
#include "steps/executor.h"
#include "steps/file_probe.h"
#include "steps/step_rules.h"

namespace kelpday {

class SimulatedFiles : public FileActions {
 public:
  // Whether planned copies tell the bytes they carry. Untold, a copy tells
  // 0 bytes, and the model looks at a file the probe knows is there
  // (FileProbe::glance) only when a step needs its read-only attribute: a
  // file it replaces or removes, a file it moves.
  enum class Sizes { told, untold };
  explicit SimulatedFiles(FileProbe& probe, Sizes sizes = Sizes::told)
      : probe_(probe), sizes_(sizes) {}
  void carry_out(Step& step) override;

  // Makes room for about `files` files, met under as many names, so that
  // the model grows no more until it holds them.
  void reserve(std::size_t files);

  // Whether the model holds a file under the name now.
  bool exists(const std::string& dos_name);

  // The model's number for the file a name designates, looked up (and the
  // file probed) once; steps carried out by numbers skip the lookup of their
  // names, for callers that make the same steps again and again (the
  // agenda). The numbers stay valid as long as the model.
  std::size_t file_id(const std::string& dos_name);
  // carry_out, with the files of the step's source (not used by a remove)
  // and target given by their numbers.
  void carry_out_at(Step& step, std::size_t source_id, std::size_t target_id);

  // What a step did on the model, in brief: equal effects tell a step the
  // same result, bytes and reason.
  struct Effect {
    std::uint64_t bytes = 0;  // a planned copy: the source's size
    StepResult result = StepResult::planned;
    std::int16_t err = 0;    // failed: the errno told with a name of the step;
                             // 0: the probe's reason why that name is unusable
    bool on_target = false;  // ... the step's target, not its source
    bool operator==(const Effect&) const = default;
  };
  // Carries out a copy, move or remove of the files given by their numbers,
  // as carry_out_at does, and returns its effect.
  Effect apply(StepKind kind, std::size_t source_id, std::size_t target_id);
  // Gives a step carried out on those files the result, bytes and reason of
  // the effect.
  void tell(Step& step, const Effect& effect, std::size_t source_id, std::size_t target_id);

  struct Change {
    std::string target;                  // a DOS name of the changed file
    bool existed = false;                // it was there at the start
    std::optional<std::string> content;  // a DOS name of the file whose first
                                         // content it now holds; nullopt: gone
    bool is_source = false;              // another file now holds its first content
  };
  // The files whose content is not their first one, in the order the model
  // first met them.
  std::vector<Change> changes() const;

 private:
  // What the steps look at and change, kept apart from what a failure's
  // message and changes() need, so that the model's state of many files
  // stays small.
  struct State {
    bool usable = false;   // the probe resolved the name
    bool existed = false;  // a file was there at the start
    bool exists = false;
    bool read_only = false;
    bool is_directory = false;
    int dir_error = 0;
    std::uint64_t size = 0;
    long content = -1;           // the entry whose first content it holds; -1 none
    bool pending = false;        // read_only and size not looked at yet: those of
    std::uint32_t looks_at = 0;  // ... the file on the disk of this entry (a move
                                 // carries them to its target)
  };
  // Texts kept apart, in buffers of the model, so that an entry is small:
  // a model meets tens of thousands of files.
  struct Entry {
    std::uint32_t name_at = 0;  // the first DOS name it was met under, in names_
    std::uint32_t name_size = 0;
    std::uint32_t unusable = 0;  // the probe's reason when not usable: 1 + its
                                 // place in unusables_; 0 none
    std::uint32_t found_at = 0;  // the probe's note for a look at it (ProbedFile)
  };
  std::string_view name(std::size_t f) const;
  std::string_view unusable(std::size_t f) const;
  std::size_t entry(const std::string& dos_name);
  // Looks at a file the probe left not looked at.
  void settle(std::size_t f);
  Effect copy(std::size_t s, std::size_t t);
  Effect move(std::size_t s, std::size_t t);
  Effect remove(std::size_t t);
  NameView view(std::size_t f) const;
  static Effect effect_of(const Ruling& ruling);
  const std::string& error_text(int err);

  FileProbe& probe_;
  Sizes sizes_;
  // The entries by the names met and by the probe's keys.
  NameTable by_name_;
  NameTable by_key_;
  std::vector<State> states_;
  std::vector<Entry> entries_;
  std::string names_;
  std::vector<std::string> unusables_;
  std::vector<std::pair<int, std::string>> errors_;  // strerror's texts met so far
};

}  // namespace kelpday
