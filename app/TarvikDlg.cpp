#include "TarvikDlg.h"

#include "AboutDlg.h"
#include "IconPosition.h"
#include "OwnBoxes.h"
#include "PaintDC.h"
#include "StationClaim.h"
#include "WinApp.h"
#include "WindowPlacement.h"

#include <cstring>
#include <vector>

const MessageMapEntry CTarvikDlg::s_messageEntries[] = {
    msgmap::OnWmSysCommand<&CTarvikDlg::OnSysCommand>(),
    msgmap::OnWmPaint<&CTarvikDlg::OnPaint>(),
    msgmap::OnWmQueryDragIcon<&CTarvikDlg::OnQueryDragIcon>(),
    msgmap::OnBnClicked<IDC_CONFIRM_BUTTON, &CTarvikDlg::OnBnClickedConfirm>(),
    msgmap::OnBnClicked<IDC_SHOW_BUTTON, &CTarvikDlg::OnShowButton>(),
    msgmap::OnWmTimer<&CTarvikDlg::OnTimer>(),
    msgmap::OnMessage<kCloseStationMessage, &CTarvikDlg::OnCloseStation>(),
    msgmap::OnMessage<kFlashEndedMessage, &CTarvikDlg::WatchScripts>(),
    msgmap::OnWmCopyData<&CTarvikDlg::OnCopyData>(),
    msgmap::OnWmEndSession<&CTarvikDlg::OnEndSession>(),
    msgmap::OnWmDpiChanged<&CTarvikDlg::OnDpiChanged>(),
};
const MessageMap CTarvikDlg::s_messageMap =
    msgmap::Chain(&CDialogEx::s_messageMap, s_messageEntries);

CTarvikDlg::CTarvikDlg(CWnd* parent)
    : CDialogEx(IDD, parent),
      m_hIcon(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_APP_ICON)))
{
}

void CTarvikDlg::DoDataExchange(CDataExchange* dx)
{
    // The base binds nothing, so it is not called.
    DDX_Control(dx, IDC_SERIAL_EDIT, m_editSerial);
    DDX_Control(dx, IDC_FRAME, m_frame);
    DDX_Control(dx, IDC_PREVIEW, m_preview);
}

BOOL CTarvikDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    // The About item at the end of the system menu, after a separator; with no system
    // menu or no (or an empty) item text, neither.
    if (HMENU systemMenu = GetSystemMenu(FALSE)) {
        CString text;
        if (AfxLoadString(IDS_ABOUT_MENU, text) && !text.IsEmpty()) {
            ::AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(systemMenu, MF_STRING, IDM_ABOUT_COMMAND, text);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    PlaceBesideOtherSymbols();

    // From here a Tarvik started later in this folder can ask this one to close.
    if (m_station)
        m_station->Publish(m_hWnd);

    // The station cycle begins as soon as the dialog runs (StationWorkflow.cpp).
    SetTimer(TIMER_READ, 10);
    return TRUE;
}

void CTarvikDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUT_COMMAND) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialogEx::OnSysCommand(id, lParam);
    }
}

void CTarvikDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialogEx::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(&client);
    dc.DrawIcon(IconOrigin(client.right - client.left, iconWidth),
                IconOrigin(client.bottom - client.top, iconHeight), m_hIcon);
}

void CTarvikDlg::OnCloseStation()
{
    // A message any program could post: it counts only while a newer start waits.
    if (!m_station || !m_station->Superseded())
        return;
    m_stopReason = "replaced";
    // No cycle of this Tarvik's starts again; what runs ends with the dialog.
    KillTimer(TIMER_READ);
    KillTimer(TIMER_SHOW);
    KillTimer(TIMER_WAIT_READ);
    // Each box or dialog of ours that is open (a message box, the About box) is
    // cancelled as Esc cancels it, innermost last: posted, so that the loop that runs it
    // ends it, and the handler that opened it goes on as after any answer.
    PressOnOwnBoxes(m_hWnd, IDCANCEL, false);
    // Then the dialog itself, as its close button closes it; posted after the boxes'
    // cancels, so that it ends once they are gone.
    PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CTarvikDlg::OnEndSession(BOOL ending)
{
    // Windows may end the process as soon as this returns: the stop line goes now.
    if (!ending || m_run.empty() || !m_stopReason)
        return;
    Journal(JournalLine("stop").Utf8("run", m_run).Utf8("reason", "session-ending"));
    m_stopReason = nullptr;  // written
}

void CTarvikDlg::PlaceBesideOtherSymbols()
{
    // The symbols of the other Tarviks that show: their previews, found through the
    // windows of Tarvik.exe processes (not by title).
    struct Search {
        HWND self;
        std::vector<PlacementRect> symbols;
    } search{m_hWnd, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            char name[16] = {};
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            if (window == s->self || !::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER) ||
                !::GetClassNameA(window, name, sizeof name) || std::strcmp(name, "#32770") != 0 ||
                process == ::GetCurrentProcessId() || !IsTarvikWindow(window, process))
                return TRUE;
            RECT r;
            if (HWND preview = ::GetDlgItem(window, IDC_PREVIEW);
                preview && ::GetWindowRect(preview, &r))
                s->symbols.push_back({r.left, r.top, r.right, r.bottom});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.symbols.empty())
        return;  // the framework centres the dialog, as always
    // From where the framework would centre it.
    CenterWindow();
    RECT window;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetWindowRect(m_hWnd, &window) ||
        !::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    const PlacementPoint origin =
        NewWindowOrigin({work.left, work.top, work.right, work.bottom}, {window.left, window.top},
                        window.right - window.left, window.bottom - window.top, search.symbols);
    ::SetWindowPos(m_hWnd, nullptr, origin.x, origin.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HCURSOR CTarvikDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
