'use strict';
// Translations. Thai is the source language of every text the page shows; this
// file turns those texts into English when the user chooses English and leaves
// them alone in Thai. It offers tr, trMsg and qvLang, keeps the choice under
// "qv.lang" and announces a change with the window event "qv:lang".

// Thai source text → English. Whole texts, compared exactly.
const EN = {
  // Title bar, side bar, user menu, boot screen and dialogs
  'ย่อหน้าต่าง': 'Minimise',
  'ขยายเต็มจอ': 'Maximise',
  'ย่อกลับ': 'Restore',
  'ปิดโปรแกรม': 'Close',
  'คลังเกม': 'Library',
  'บัญชี': 'Account',
  'บัญชีของฉัน': 'My account',
  'ออกจากระบบ': 'Sign out',
  'ภาษา': 'Language',
  'เสียง UI': 'UI sounds',
  'ยังไม่ได้ตั้งชื่อ TikTok': 'No TikTok name yet',
  'LIVE — ใครกำลังไลฟ์อยู่': 'LIVE — who is live now',
  'ลองใหม่': 'Try again',
  'กรุณากรอกช่องนี้': 'Please fill out this field',
  'กรุณาใส่อีเมลให้ถูกต้อง': 'Please enter a valid email address',
  'ต้องยาวอย่างน้อย {n} ตัวอักษร': 'Must be at least {n} characters',
  'ยกเลิก': 'Cancel',
  // Sign-in screen and Discord sign-in
  'ทุกเกมไลฟ์ของ': 'Every live game by',
  'ในโปรแกรมเดียว': 'in one app',
  'ติดตั้ง อัปเดต และเริ่มเกมได้ในคลิกเดียว': 'Install, update and start games in one click',
  'เข้าสู่ระบบ': 'Sign in',
  'เข้าสู่ระบบด้วย Discord': 'Sign in with Discord',
  'หรือ': 'or',
  'อีเมล หรือ ชื่อผู้ใช้': 'Email or username',
  'รหัสผ่าน': 'Password',
  'ลืมรหัสผ่าน?': 'Forgot password?',
  'ยังไม่มีบัญชี?': 'No account yet?',
  'สมัครสมาชิก': 'Sign up',
  'สมัครด้วย Discord': 'Sign up with Discord',
  'ชื่อผู้ใช้': 'Username',
  'ตัวอักษรอังกฤษ ตัวเลข _ และ . ยาว 3-24 ตัว': 'English letters, numbers, _ and . — 3-24 characters',
  'อีเมล': 'Email',
  'ยืนยันรหัสผ่าน': 'Confirm password',
  'สร้างบัญชี': 'Create account',
  'ใช้อีเมลจริงเพื่อกู้รหัสผ่านได้': 'use a real email so you can recover your password',
  'มีบัญชีแล้ว?': 'Have an account?',
  'ลืมรหัสผ่าน': 'Forgot password',
  'ใส่อีเมลของบัญชี เราจะส่งรหัส 6 หลักไปให้': 'Enter your account email and we will send you a 6-digit code',
  'รหัส 6 หลักจากอีเมล': '6-digit code from the email',
  'รหัสผ่านใหม่': 'New password',
  'ส่งรหัสไปที่อีเมล': 'Send the code',
  'ตั้งรหัสผ่านใหม่': 'Set new password',
  '← กลับไปเข้าสู่ระบบ': '← Back to sign in',
  'เข้าสู่ระบบไม่สำเร็จ': 'Sign-in failed',
  'รหัสผ่านทั้งสองช่องไม่ตรงกัน': 'The two passwords do not match',
  'สมัครไม่สำเร็จ': 'Sign-up failed',
  'สร้างบัญชีเรียบร้อย ยินดีต้อนรับ!': 'Account created — welcome!',
  'สร้างบัญชีจาก Discord แล้ว — ยินดีต้อนรับ!': 'Account created with Discord — welcome!',
  'โหลดข้อมูลไม่สำเร็จ': 'Could not load your data',
  'ปิด': 'Close',
  'บันทึก': 'Save',
  'ดำเนินการต่อในเบราว์เซอร์': 'Continue in your browser',
  'เปิดหน้า Discord ให้แล้ว — กด <b>"อนุญาต" (Authorize)</b> แล้วกลับมาที่นี่ ระบบจะเข้าสู่ระบบให้เอง':
    'Discord is open in your browser — press <b>Authorize</b> and come back here, you will be signed in automatically',
  'รอการยืนยันจาก Discord…': 'Waiting for Discord…',
  'เข้าสู่ระบบด้วย Discord ไม่สำเร็จ': 'Discord sign-in failed',
  // Account view, TikTok name dialog and rank-up card
  'เชื่อม Discord': 'Link Discord',
  'ตั้งชื่อบัญชี TikTok': 'Set your TikTok account',
  'เกมจะเชื่อมต่อ TikTok LIVE ได้เฉพาะบัญชีนี้ · เปลี่ยนภายหลังได้ทุก 7 วัน':
    'The games connect to TikTok LIVE with this account only · you can change it later once every 7 days',
  'เปลี่ยนชื่อบัญชี TikTok': 'Change your TikTok account',
  'เปลี่ยน': 'Change',
  'เปลี่ยนได้อีกครั้ง {date}': 'can change again {date}',
  'ตอนนี้ใช้ @{u} · หลังเปลี่ยนแล้วต้องรอ 7 วันถึงจะเปลี่ยนได้อีก · เกมที่เปิดอยู่ต้องเปิดใหม่':
    'Now @{u} · after a change you wait 7 days before the next one · restart any game that is running',
  'เปลี่ยนชื่อ TikTok ได้อีกครั้ง {date}': 'You can change your TikTok name again on {date}',
  'เปลี่ยนเป็น @{u} แล้ว': 'Changed to @{u}',
  'ชื่อผู้ใช้ TikTok': 'TikTok username',
  'รูปโปรไฟล์ · ข้อมูลบัญชี QV · การเชื่อม Discord · รหัสผ่าน': 'Profile picture · QV account · Discord link · password',
  'เปลี่ยนรูปโปรไฟล์': 'Change profile picture',
  'เปลี่ยนรูป': 'Change picture',
  'ใช้รูปเดิม': 'Keep the current picture',
  'JPG / PNG / WEBP · ระบบย่อเป็นสี่เหลี่ยม 256×256 ให้เอง · ไม่ได้ตั้ง = ใช้รูปจาก Discord':
    'JPG / PNG / WEBP · cropped to a 256×256 square for you · none set = your Discord picture',
  'รางวัลจูงใจการไต่อันดับ': 'Rank-up incentive',
  'ข้อมูลจาก Korvath Entertainment': 'From Korvath Entertainment',
  'อัปเดต {date}': 'updated {date}',
  'เลื่อนระดับแล้ว': 'Ranked up',
  'รักษาระดับชั้นได้แล้ว': 'Tier kept',
  'ยังไม่ถึงเป้ารักษาระดับชั้น': 'Not at the keep-tier goal yet',
  'รักษาระดับชั้นไม่ได้': 'Tier not kept',
  'ระดับชั้นตอนนี้': 'Current tier',
  'เดือน {m}': '{m}',
  'เลื่อนขึ้นจากระดับชั้น {t}': 'Up from tier {t}',
  'เป้าหมาย: รักษาระดับชั้น {t}': 'Goal: keep tier {t}',
  'โดดเด่น': 'Outstanding',
  'จบหลักสูตรเมื่อเดือนที่แล้ว': 'Graduated last month',
  'เพชรเดือนนี้': 'Diamonds this month',
  'วัน LIVE ที่เข้าเกณฑ์': 'Valid LIVE days',
  'เวลา LIVE ที่เข้าเกณฑ์': 'Valid LIVE time',
  'วัน': 'days',
  'ชม.': 'h',
  'ทั้งเดือน {m}: {n} เพชร': 'All of {m}: {n} diamonds',
  'ช่วงเวลาเดียวกันของเดือนก่อน: {n} เพชร': 'Same period the month before: {n} diamonds',
  'ระดับชั้น': 'Tier',
  'เงื่อนไขรับโบนัสสังกัด': 'Agency bonus requirement',
  'ผ่านเงื่อนไขรับโบนัสสังกัด': 'Bonus requirement met',
  'ยังไม่ผ่านเงื่อนไข': 'Not met yet',
  'ไม่ผ่านเงื่อนไขรับโบนัสสังกัด': 'Bonus requirement not met',
  'LIVE ที่เข้าเกณฑ์ ≥ {d} วัน และ ≥ {h} ชม. ในเดือนนั้น': 'Valid LIVE ≥ {d} days and ≥ {h} hours in the month',
  'วัน LIVE': 'LIVE days',
  'ชั่วโมง LIVE': 'LIVE hours',
  'อีก {n} วัน': '{n} more days',
  'อีก {n} ชม.': '{n} more hours',
  'ต้อง LIVE เพิ่ม {x} ภายในสิ้นเดือน': 'Go LIVE {x} before the month ends',
  'เพชรทั้งเดือน': 'Diamonds that month',
  'ข้อมูลบัญชี': 'Account details',
  'แก้ไขบัญชี': 'Edit account',
  '(เว้นว่าง = ไม่เปลี่ยน)': '(leave empty = keep)',
  'รหัสผ่านปัจจุบัน': 'Current password',
  '(ต้องใส่ทุกครั้ง)': '(always required)',
  'บันทึกการเปลี่ยนแปลง': 'Save changes',
  'ยังไม่ได้ตั้งอีเมล': 'No email set',
  'ใช้รูปจาก Discord': 'Use Discord picture',
  'ลบรูป': 'Remove picture',
  'ตั้งรหัสผ่าน': 'Set a password',
  '(เพื่อเข้าด้วยอีเมล / ชื่อผู้ใช้ได้ด้วย)': '(to also sign in with email / username)',
  'ยังไม่ได้ตั้ง — ตั้งไว้เพื่อใช้ลืมรหัสผ่าน': 'Not set — set one to be able to reset your password',
  'ตั้งชื่อ TikTok': 'Set TikTok name',
  'เชื่อมแล้ว': 'Linked',
  'ยกเลิกการเชื่อม': 'Unlink',
  'ระบบจะเปิดหน้า Discord ในเบราว์เซอร์ให้กดยืนยัน': 'Discord opens in your browser to confirm',
  'ยกเลิกการเชื่อม Discord': 'Unlink Discord',
  'หลังยกเลิกแล้วจะเข้าสู่ระบบด้วย Discord ไม่ได้จนกว่าจะเชื่อมใหม่': 'After unlinking you cannot sign in with Discord until you link it again',
  'ไม่มีอะไรเปลี่ยน': 'Nothing changed',
  'บันทึกแล้ว': 'Saved',
  'ออกจากระบบ QV-GAME บนเครื่องนี้?': 'Sign out of QV-GAME on this PC?',
  'ออกจากระบบแล้ว': 'Signed out',
  'รองรับเฉพาะรูป PNG / JPG / WEBP': 'Only PNG / JPG / WEBP pictures',
  'ไฟล์ใหญ่เกินไป (สูงสุด 20 MB)': 'File too big (max 20 MB)',
  'เปิดไฟล์รูปนี้ไม่ได้': 'Cannot open this picture',
  'เปลี่ยนรูปโปรไฟล์แล้ว': 'Profile picture changed',
  'เปิดหน้า Discord ในเบราว์เซอร์แล้ว — กด "อนุญาต" (Authorize) แล้วกลับมาที่นี่ ระบบจะอัปเดตให้เอง':
    'Discord is open in your browser — press Authorize and come back here, it updates by itself',
  'รอการยืนยัน…': 'Waiting for confirmation…',
  'เปิดหน้า Discord อีกครั้ง': 'Open Discord again',
  'เชื่อม Discord {name} แล้ว': 'Discord {name} linked',
  // Library and game detail
  'ถอนการติดตั้ง': 'Uninstall',
  'เปิด / ปิดเสียง': 'Sound on / off',
  'วิดีโอ': 'Video',
  'เกมทั้งหมด': 'All games',
  'เกี่ยวกับเกม': 'About the game',
  'ปิดปรับปรุง': 'Maintenance',
  'เร็วๆ นี้': 'Coming soon',
  'ดาวน์โหลด {pct}%': 'Downloading {pct}%',
  'กำลังติดตั้ง…': 'Installing…',
  'กำลังเล่นอยู่': 'Playing now',
  'ยังไม่ได้ติดตั้ง': 'Not installed',
  'มีอัปเดตใหม่': 'Update available',
  'พร้อมเล่น': 'Ready to play',
  'ยังไม่มีเกมในแคตตาล็อก': 'No games in the catalog yet',
  '{n} เกม': '{n} games',
  'DEV · เข้าได้แม้ปิดอยู่': 'DEV · open while closed',
  'BETA · เข้าได้แม้ปิดอยู่': 'BETA · open while closed',
  'ติดตั้งแล้ว v{v}': 'Installed v{v}',
  'กำลังเตรียม…': 'Preparing…',
  'กำลังดาวน์โหลด…': 'Downloading…',
  'ตรวจลายเซ็นไฟล์…': 'Checking the signature…',
  'กำลังถอนการติดตั้ง…': 'Uninstalling…',
  'เสร็จแล้ว': 'Done',
  'ติดตั้ง': 'Install',
  'อัปเดต v{v}': 'Update v{v}',
  'เล่น': 'Play',
  'ติดตั้งแล้ว <b>v{v}</b>': 'Installed <b>v{v}</b>',
  'เวอร์ชันล่าสุด <b>v{v}</b>': 'Latest <b>v{v}</b>',
  'ตรวจเวอร์ชันล่าสุดไม่ได้': 'Could not check the latest version',
  'อัปเดตล่าสุด v{v}': 'Latest update v{v}',
  'ถอน {name} ออกจากเครื่องนี้? (ตั้งค่าในเกมยังอยู่ ติดตั้งใหม่ได้ทุกเมื่อ)':
    'Remove {name} from this PC? (your game settings stay, you can reinstall any time)',
  'ถอน {name} แล้ว': '{name} uninstalled',
  'อัปเดต {name} เรียบร้อย': '{name} updated',
  'กำลังปิด {name}…': 'Closing {name}…',
  'ติดตั้ง {name} เรียบร้อย': '{name} installed',
  'กำลังเปิด {name}…': 'Starting {name}…',
  // Gallery and setup guides
  'แกลเลอรี่': 'Gallery',
  'สอนตั้งค่า': 'Setup guide',
  'ดาวน์โหลดทั้งหมด': 'Download all',
  'ดาวน์โหลด': 'Download',
  '{n} รูป': '{n} pictures',
  'ยังไม่มีรูปในแกลเลอรี่ของเกมนี้': 'No pictures in this game’s gallery yet',
  'โหลดแกลเลอรี่ไม่สำเร็จ': 'Could not load the gallery',
  'กำลังดาวน์โหลด {done}/{total}': 'Downloading {done}/{total}',
  'บันทึก {n} รูปไว้ที่ Downloads\\QV-GAME\\{game}': 'Saved {n} pictures to Downloads\\QV-GAME\\{game}',
  'บันทึกรูปไว้ที่ Downloads\\QV-GAME\\{game}': 'Saved to Downloads\\QV-GAME\\{game}',
  'โหลดคู่มือไม่สำเร็จ': 'Could not load the guides',
  'ยังไม่มีคู่มือสอนตั้งค่าสำหรับเกมนี้': 'No setup guides for this game yet',
  'เปิดใน YouTube': 'Open in YouTube',
  '{n} หัวข้อ': '{n} topics',
  'ก่อนหน้า': 'Previous',
  'ถัดไป': 'Next',
  'รูปที่ {i} จาก {n}': 'Picture {i} of {n}',
  // LIVE view
  'ไลฟ์สดใน QV-GAME': 'LIVE in QV-GAME',
  'สมาชิกที่กำลังไลฟ์ TikTok และเล่นเกมใน QV-GAME อยู่ตอนนี้ — กดเพื่อเข้าไปดูไลฟ์':
    'Members live on TikTok and playing in QV-GAME right now — click to watch',
  'ตอนนี้ยังไม่มีใครไลฟ์ใน QV-GAME': 'Nobody is live in QV-GAME right now',
  'เมื่อมีสมาชิกเริ่มไลฟ์และเล่นเกม ชื่อจะขึ้นที่นี่เอง': 'When a member goes live and plays a game, they show up here',
  'กำลังเล่น': 'Playing',
  '{n} คนดู': '{n} watching',
  'ไลฟ์มาแล้ว {t}': 'Live for {t}',
  '{h} ชม. {m} นาที': '{h} h {m} min',
  '{m} นาที': '{m} min',
  'ดูไลฟ์': 'Watch LIVE',
  'เปิดไลฟ์ของ @{u} ใน TikTok': 'Open @{u}’s LIVE on TikTok',
  'คุณ': 'You',
  'เปิดเบราว์เซอร์ไม่ได้': 'Cannot open the browser',
  // Launcher update card
  'มี QV-GAME เวอร์ชันใหม่': 'A new QV-GAME version is ready',
  'เวอร์ชัน {v} · ตอนนี้ {cur}': 'Version {v} · you have {cur}',
  'ภายหลัง': 'Later',
  'ติดตั้งแล้วโปรแกรมจะเปิดใหม่เอง': 'QV-GAME restarts by itself after installing',
  '⬆ อัปเดต QV-GAME v{v}': '⬆ Update QV-GAME v{v}',
  'อัปเดตเลย': 'Update now',
  'กำลังดาวน์โหลด {pct}%': 'Downloading {pct}%',
  // Server messages that come without a code
  'ถ้าอีเมลนี้มีบัญชีอยู่ เราส่งรหัสไปให้แล้ว (อายุ 15 นาที) — ดูในกล่องจดหมายขยะด้วย':
    'If this email has an account, we sent it a code (valid 15 minutes) — check your spam folder too',
  'ตั้งรหัสผ่านใหม่แล้ว — เข้าสู่ระบบด้วยรหัสใหม่ได้เลย': 'Password changed — sign in with the new one',
  'รหัสผ่านปัจจุบันไม่ถูกต้อง': 'The current password is wrong',
  // The back end's failure texts that carry no detail
  'หาโฟลเดอร์ Downloads ไม่เจอ': 'Cannot find the Downloads folder',
  'หาโฟลเดอร์ชั่วคราว (TEMP) ไม่เจอ': 'Cannot find the temporary folder (TEMP)',
  'ลิงก์รูปไม่ถูกต้อง': 'Invalid picture link',
  'updater URL ต้องเป็น https': 'The updater URL must be https',
  'URL ไฟล์ติดตั้งต้องเป็น https': 'The installer URL must be https',
  'เชื่อมต่อ server ไม่ได้': 'Cannot reach the server',
  'ข้อมูลอัปเดตของเกมไม่ถูกต้อง': "The game's update info is invalid",
  'ไม่พบไฟล์ติดตั้งสำหรับ Windows': 'No Windows installer found',
  'ไม่พบลายเซ็นของไฟล์ติดตั้ง': 'The installer has no signature',
  'public key ของเกมไม่ถูกต้อง (qv-games.json)': "The game's public key is invalid (qv-games.json)",
  'ลายเซ็นของไฟล์ติดตั้งไม่ถูกต้อง': 'The installer signature is invalid',
  'ไฟล์ติดตั้งไม่ผ่านการตรวจลายเซ็น — ไฟล์เสียหายหรือไม่ใช่ของแท้ ยกเลิกการติดตั้ง':
    'The installer failed the signature check — damaged or not genuine, install cancelled',
  'กำลังติดตั้งเกมนี้อยู่แล้ว': 'This game is already being installed',
  'ปิดเกมก่อนแล้วค่อยอัปเดต': 'Close the game before updating',
  'ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต': 'Download failed — check your internet',
  'การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง': 'The download was interrupted — try again',
  'ติดตั้งเสร็จแต่หาเกมในเครื่องไม่เจอ — ตรวจ productName ใน qv-games.json':
    'Installed, but the game was not found on this PC — check productName in qv-games.json',
  'ปิดเกมก่อนแล้วค่อยถอนการติดตั้ง': 'Close the game before uninstalling',
  'ไม่พบตัวถอนการติดตั้ง': 'No uninstaller found',
  'ถอนการติดตั้งไม่สำเร็จ': 'Uninstall failed',
  'ยังไม่ได้ติดตั้งเกมนี้': 'This game is not installed',
  'เกมนี้เปิดอยู่แล้ว': 'This game is already running',
  // The Discord sign-in's own failure text, which comes with codes that have
  // no row of their own (Discord's error values); without it the English page
  // would show Thai.
  'เข้าสู่ระบบด้วย Discord ไม่สำเร็จ — ลองใหม่อีกครั้ง': 'Discord sign-in failed — try again',
  // A detail of "cannot start" texts: the back end's own in the place of the
  // system's text.
  'ที่อยู่หรืออาร์กิวเมนต์ของไฟล์ .bat/.cmd นี้มีอักขระที่ cmd ส่งต่อให้ไม่ได้':
    "this .bat/.cmd file's path or arguments hold characters cmd cannot pass on",
};

// Back-end texts that carry a detail. The first match wins; $1 is the detail,
// kept exactly as the back end wrote it, unless it is a whole text of the
// table above (the back end's own detail, where a system text would stand).
const RE = [
  [/^สร้างโฟลเดอร์ไม่ได้: ([\s\S]*)$/, 'Cannot create the folder: $1'],
  [/^บันทึกไฟล์ไม่ได้: ([\s\S]*)$/, 'Cannot save the file: $1'],
  [/^ดาวน์โหลดไม่สำเร็จ \(HTTP (\d+)\)$/, 'Download failed (HTTP $1)'],
  [/^ติดตั้งไม่สำเร็จ \(รหัส (-?\d+)\)$/, 'Install failed (code $1)'],
  [/^บันทึกไฟล์ติดตั้งไม่ได้: ([\s\S]*)$/, 'Cannot save the installer: $1'],
  [/^เปิดตัวติดตั้งไม่ได้: ([\s\S]*)$/, 'Cannot start the installer: $1'],
  [/^เปิดตัวถอนการติดตั้งไม่ได้: ([\s\S]*)$/, 'Cannot start the uninstaller: $1'],
  [/^เปิดเกมไม่ได้: ([\s\S]*)$/, 'Cannot start the game: $1'],
  [/^ดาวน์โหลดอัปเดตไม่สำเร็จ: ([\s\S]*)$/, 'Update download failed: $1'],
  [/^ติดตั้งอัปเดตไม่สำเร็จ: ([\s\S]*)$/, 'Update install failed: $1'],
  [/^เปิดช่องรับผลการเข้าสู่ระบบไม่ได้: ([\s\S]*)$/, 'Cannot wait for the sign-in answer: $1'],
  [/^ปิด ([\s\S]+) ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่$/, 'Could not close $1 — close it yourself and try again'],
  [/^เปิดเบราว์เซอร์ไม่ได้: ([\s\S]*)$/, 'Cannot open the browser: $1'],
  [/^ออกจากระบบไม่สำเร็จ — ลบ session ที่บันทึกไว้ในเครื่องนี้ไม่ได้: ([\s\S]*)$/,
    'Sign-out failed — the session saved on this PC could not be deleted: $1'],
];

// Failure codes of the server and the back end → English.
const CODE = {
  BAD_REQUEST: 'Missing information',
  RATE_LIMIT: 'Too many attempts — please wait 15 minutes',
  NO_SESSION: 'Please sign in',
  BANNED: 'This account is suspended',
  WRONG_LOGIN: 'Wrong email / username or password',
  WEAK_PASSWORD: 'The password needs at least 8 characters',
  BAD_USERNAME: 'Username: English letters, numbers, _ and . — 3-24 characters',
  BAD_EMAIL: 'Invalid email address',
  USERNAME_TAKEN: 'This username is taken',
  EMAIL_TAKEN: 'This email already has an account — use "Forgot password"',
  INVALID_CODE: 'The code is wrong or expired — ask for a new one',
  BAD_TIKTOK: 'A TikTok name can only use letters, numbers, _ and . (2-24 characters)',
  TIKTOK_LOCKED: 'The TikTok name can be changed once every 7 days — not yet',
  TIKTOK_SAME: 'This account already uses this TikTok name',
  TIKTOK_IN_USE: 'Another QV account already uses this TikTok name — if it is yours, contact an admin',
  GAME_NOT_FOUND: 'Game not found',
  MAINTENANCE: 'This game is under maintenance',
  DISCORD_OFF: 'Discord sign-in is not enabled',
  LOGIN_EXPIRED: 'The Discord sign-in timed out — try again',
  NEEDS_PASSWORD_FIRST: 'Set a password for the account first, then unlink Discord (otherwise you could not sign in again)',
  BAD_IMAGE: 'Invalid picture — PNG / JPG / WEBP only',
  IMAGE_TOO_BIG: 'Picture too big (max 200 KB)',
  TOO_MANY_UPLOADS: 'Too many picture changes — try again in a moment',
  SERVER: 'Server error',
  OFFLINE: 'Cannot reach the server — check your internet and try again',
  BAD_RESPONSE: 'The server sent an invalid answer — try again',
  CANCELLED: 'Discord sign-in cancelled',
  EXPIRED: 'The sign-in link expired — try again',
  TIMEOUT: 'Timed out waiting for Discord — try again',
  // The Discord sign-in's own code for a callback that brought nothing.
  DISCORD_FAILED: 'Discord sign-in failed — try again',
};

const LANG_KEY = 'qv.lang';
const THAI = /[ก-๙]/;
const TRANSLATED_ATTRS = ['title', 'placeholder', 'aria-label'];

// Own rows only: a server code such as "constructor" is no row.
function ownRow(table, key) {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

// The English of a Thai text, or undefined when there is none.
function lookupEn(text) {
  const row = ownRow(EN, text);
  if (row !== undefined) return row;
  if (typeof text !== 'string') return undefined;
  for (const [re, en] of RE) {
    const m = re.exec(text);
    // A function replacement, so a "$&" in the detail stays literal.
    if (m) return en.replace(/\$(\d)/g, (_, i) => ownRow(EN, m[Number(i)]) ?? m[Number(i)]);
  }
  return undefined;
}

// Fills "{word}" placeholders; values go in literally, unescaped.
function fillVars(text, vars) {
  if (!vars) return text;
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, k) => {
    const v = Object.prototype.hasOwnProperty.call(vars, k) ? vars[k] : undefined;
    return v === null || v === undefined ? whole : String(v);
  });
}

function readStoredLang() {
  try {
    return globalThis.localStorage.getItem(LANG_KEY) === 'en' ? 'en' : 'th';
  } catch (e) {
    return 'th';
  }
}

let currentLang = readStoredLang();

function tr(th, vars) {
  const src = th === null || th === undefined ? '' : String(th);
  const text = currentLang === 'en' ? (lookupEn(src) ?? src) : src;
  return fillVars(text, vars);
}

function trMsg(r, fallback) {
  const reply = r && typeof r === 'object' ? r : {};
  const msg = typeof reply.message === 'string' && reply.message !== '' ? reply.message : '';
  if (currentLang === 'en') {
    const en = msg ? lookupEn(msg) : undefined;
    if (en !== undefined) return en;
    const code = ownRow(CODE, reply.code);
    if (code !== undefined) return code;
    if (msg) return msg;
    return fallback ? tr(fallback) : '';
  }
  return msg || fallback || '';
}

// The static text to show for a Thai source in the current language; white
// space around the text stays where it was.
function swapText(source, lang) {
  const trimmed = source.trim();
  if (!trimmed || !THAI.test(trimmed) || lang !== 'en') return source;
  const en = lookupEn(trimmed) ?? trimmed;
  return source.replace(trimmed, () => en);
}

// What this module last wrote into each text node and attribute, and the Thai
// source it came from; a value that differs from the last write was set by the
// page's script and becomes the new source.
const textMemo = new WeakMap();
const attrMemo = new WeakMap();

function swapValue(memo, current, write) {
  if (memo.last !== current) memo.src = current;
  const next = swapText(memo.src, currentLang);
  if (next !== current) write(next);
  memo.last = next;
}

function applyLang(root) {
  if (typeof document !== 'object' || !document) return;
  const top = root || document.body;
  if (!top) return;
  const walker = document.createTreeWalker(top, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const parent = n.parentNode && n.parentNode.nodeName;
    if (parent === 'SCRIPT' || parent === 'STYLE') continue;
    let memo = textMemo.get(n);
    if (!memo) textMemo.set(n, (memo = { src: n.nodeValue, last: undefined }));
    swapValue(memo, n.nodeValue, (v) => { n.nodeValue = v; });
  }
  const els = top.querySelectorAll ? [top, ...top.querySelectorAll('[title],[placeholder],[aria-label]')] : [];
  for (const el of els) {
    if (!el.hasAttribute) continue;
    for (const name of TRANSLATED_ATTRS) {
      if (!el.hasAttribute(name)) continue;
      let byName = attrMemo.get(el);
      if (!byName) attrMemo.set(el, (byName = {}));
      const current = el.getAttribute(name);
      const memo = byName[name] || (byName[name] = { src: current, last: undefined });
      swapValue(memo, current, (v) => el.setAttribute(name, v));
    }
  }
}

const qvLang = {
  get: () => currentLang,
  locale: () => (currentLang === 'en' ? 'en-GB' : 'th-TH'),
  apply: applyLang,
  set(l) {
    const next = l === 'en' ? 'en' : 'th';
    if (next === currentLang) return;
    currentLang = next;
    try { globalThis.localStorage.setItem(LANG_KEY, next); } catch (e) { /* the choice lasts for this page only */ }
    if (typeof document === 'object' && document) {
      document.documentElement.lang = next;
      applyLang();
    }
    const w = globalThis.window;
    if (w && typeof w.dispatchEvent === 'function') w.dispatchEvent(new CustomEvent('qv:lang', { detail: next }));
  },
};

// The page loads this file as a classic script; node's tests load it as a module.
if (typeof module === 'object' && module.exports) {
  module.exports = { EN, RE, CODE, tr, trMsg, qvLang, lookupEn, fillVars, swapText };
} else if (typeof document === 'object' && document) {
  document.documentElement.lang = currentLang;
  if (currentLang === 'en') applyLang();
}
