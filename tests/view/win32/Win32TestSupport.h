#pragma once
// Helpers of the Windows desktop tests: running the message loop for a while, reading window
// texts, answering the modal boxes the program opens.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace win32test {

// Dispatches messages until done() holds or timeoutMs pass; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void Pump(int ms);

std::wstring TextOf(HWND window);
// The text as a label or button shows it: the "&" before an Alt letter left out, "&&" as one.
std::wstring ShownText(HWND window);

struct SeenBox {
    std::wstring caption;
    std::wstring text;
    bool icon = false;  // an icon is shown beside the text
    bool ownerDisabled = false;  // modal over the window it belongs to
};

// While alive, presses OK on every message box of this thread shortly after it opens (its own
// modal loop runs the check), or the answer (IDYES, IDNO) on a question; the first box is pictured
// when a screenshot name is given.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::string screenshot = std::string(), int answer = IDNO);
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    const std::vector<SeenBox>& Seen() const { return seen_; }

private:
    static void CALLBACK Check(HWND, UINT, UINT_PTR, DWORD);
    void Answer(HWND box);

    std::string screenshot_;
    int answer_;
    UINT_PTR timer_ = 0;
    std::vector<SeenBox> seen_;
    bool answering_ = false;
};

// A fresh folder under the temporary folder, removed with what is in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);

}  // namespace win32test
