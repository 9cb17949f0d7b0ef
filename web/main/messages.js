import { fallbackWithSimple, registerLocaleFallbacker } from '@intlify/core-base';
import { createI18n } from 'vue-i18n';

// A locale without texts of its own takes them all from the fallback locale. The library's own
// chain would try the parent language first, so a stored "zh-CN" would show Chinese.
registerLocaleFallbacker(fallbackWithSimple);

// The front end's texts in both languages. The floating clock's page imports this module too,
// so it ships in the shared chunk beside vue-i18n.
export const messages = {
  zh: {
    app: {
      title: '青隼台 (KestrelPad)',
    },
    quadrants: {
      urgentImportant: '重要且紧急',
      notUrgentImportant: '重要不紧急',
      urgentNotImportant: '紧急不重要',
      notUrgentNotImportant: '不紧急不重要',
    },
    tasks: {
      add: '添加任务',
      edit: '编辑任务',
      title: '任务标题',
      description: '任务描述',
      dueDate: '截止日期',
      save: '保存',
      cancel: '取消',
      archive: '归档',
      archivedTasks: '归档任务',
      noTasks: '暂无任务',
      expired: '已过期',
      expiringSoon: '即将到期',
    },
    pomodoro: {
      start: '开始',
      pause: '暂停',
      complete: '番茄时间完成！',
      timeLeft: '剩余时间',
      focusing: '专注中',
    },
    menu: {
      settings: '设置',
      about: '关于',
      checkUpdate: '检查更新',
      updateAvailable: '发现新版本',
      updateNow: '立即升级',
      updating: '正在更新...',
      updateComplete: '更新完成',
      updateFailed: '更新失败',
      installUpdate: '安装更新',
      updateLatest: '当前已是最新版本',
      language: '语言',
      zh: '中文',
      en: 'English',
      help: '帮助',
      floatingWindow: '悬浮窗',
      contact: '联系我们',
      autostart: '开机自启',
    },
    about: {
      version: '版本',
      checkingUpdate: '检查更新中...',
    },
    storage: {
      saveFailedTitle: '保存失败',
      saveFailed: '最近的更改未能保存：',
      keptUntilSaved: '。在下一次保存成功之前，这些更改只在本窗口中，程序关闭后会丢失。',
      full: '存储空间已满，请删除一些任务或缩短描述',
      restoredTitle: '已恢复任务',
      restoredMissing: '网页存储中的任务不见了，已从程序自己保存的副本中恢复。',
      restoredOlder: '网页存储丢失了最近的更改，已从程序自己保存的副本中恢复。',
      restoredUnreadable:
        '网页存储中的任务无法读取，已从程序自己保存的副本中恢复。无法读取的内容另存在“{key}”下。',
      unreadableTitle: '无法读取任务',
      unreadableKept: '保存的任务无法读取，任务列表从空开始。无法读取的内容另存在“{key}”下。',
      unreadable: '保存的任务和程序自己保存的副本都无法读取，任务列表从空开始。',
    },
  },
  en: {
    app: {
      title: '青隼台 (KestrelPad)',
    },
    quadrants: {
      urgentImportant: 'Urgent & Important',
      notUrgentImportant: 'Important but Not Urgent',
      urgentNotImportant: 'Urgent but Not Important',
      notUrgentNotImportant: 'Not Urgent & Not Important',
    },
    tasks: {
      add: 'Add Task',
      edit: 'Edit Task',
      title: 'Task Title',
      description: 'Task Description',
      dueDate: 'Due Date',
      save: 'Save',
      cancel: 'Cancel',
      archive: 'Archive',
      archivedTasks: 'Archived Tasks',
      noTasks: 'No tasks yet',
      expired: 'Expired',
      expiringSoon: 'Expiring soon',
    },
    pomodoro: {
      start: 'Start',
      pause: 'Pause',
      complete: 'Pomodoro completed!',
      timeLeft: 'Time left',
      focusing: 'Focusing',
    },
    menu: {
      settings: 'Settings',
      about: 'About',
      checkUpdate: 'Check for updates',
      updateAvailable: 'New version available',
      updateNow: 'Update Now',
      updating: 'Updating...',
      updateComplete: 'Update complete',
      updateFailed: 'Update failed',
      installUpdate: 'Install Update',
      updateLatest: 'You are already on the latest version',
      language: 'Language',
      zh: 'Chinese',
      en: 'English',
      help: 'Help',
      floatingWindow: 'Floating Window',
      contact: 'Contact Us',
      autostart: 'Autostart',
    },
    about: {
      version: 'Version',
      checkingUpdate: 'Checking for updates...',
    },
    storage: {
      saveFailedTitle: 'Could not save',
      saveFailed: 'The latest changes could not be saved: ',
      keptUntilSaved:
        '. Until a save succeeds, they exist only in this window and are lost when the program closes.',
      full: 'storage is full; delete some tasks or shorten their descriptions',
      restoredTitle: 'Tasks restored',
      restoredMissing:
        "The tasks were missing from the web storage. They were restored from the program's own copy.",
      restoredOlder:
        "The web storage had lost the latest changes. The tasks were restored from the program's own copy.",
      restoredUnreadable:
        'The tasks in the web storage could not be read. They were restored from the program\'s own copy; the unreadable text is kept under "{key}".',
      unreadableTitle: 'Tasks could not be read',
      unreadableKept:
        'The saved tasks could not be read, so the task list starts empty. The unreadable text is kept under "{key}".',
      unreadable:
        "Neither the saved tasks nor the program's own copy could be read, so the task list starts empty.",
    },
  },
};

// The main window's translator: Chinese first, English for whatever a locale lacks.
export const i18n = createI18n({
  legacy: false,
  locale: 'zh',
  fallbackLocale: 'en',
  globalInjection: true,
  messages,
});

// The floating clock's translator: its locale never changes, so it always speaks Chinese.
export const floatingI18n = createI18n({
  legacy: false,
  locale: 'zh',
  messages,
});
