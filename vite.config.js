import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { fileURLToPath } from 'node:url';
import { appVersion } from './scripts/app-version.js';

const page = (name) => fileURLToPath(new URL(`./web/${name}`, import.meta.url));

// Six pages; every page script shares one chunk with the UI runtime and the page bridge
// ("event"), and the two pages with translated texts share one with vue-i18n and the
// message catalogue ("en"). Code that several pages share (web/shared, web/timers/shared)
// rides in "event" too, so the asset set keeps one script per page; a shared component
// therefore carries no <style> of its own (it would add a style sheet that every page loads).
// The embedder turns whatever lands in dist/ into the asset table.
export default defineConfig({
  root: 'web',
  base: '/',
  publicDir: 'public',
  plugins: [vue()],
  define: { __APP_VERSION__: JSON.stringify(appVersion()) },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: page('index.html'),
        pomodoro: page('pomodoro.html'),
        pureCountdown: page('pure-countdown.html'),
        simpleTimer: page('simple-timer.html'),
        autoTimer: page('auto-timer.html'),
        draggablePomodoro: page('draggable-pomodoro.html'),
      },
      output: {
        manualChunks(id) {
          if (/[\\/]node_modules[\\/](vue-i18n|@intlify)[\\/]/.test(id)) return 'en';
          if (/[\\/]web[\\/]main[\\/]messages/.test(id)) return 'en';
          if (/[\\/]node_modules[\\/](vue|@vue)[\\/]/.test(id)) return 'event';
          if (/[\\/]web[\\/]bridge[\\/]/.test(id)) return 'event';
          if (/[\\/]web[\\/]shared[\\/]/.test(id)) return 'event';
          if (id.includes('plugin-vue:export-helper')) return 'event';
          if (/[\\/]web[\\/]timers[\\/]shared[\\/].*\.(js|vue)$/.test(id)) return 'event';
          return undefined;
        },
      },
    },
  },
  test: {
    root: '.',
    include: ['web/**/*.test.js'],
    environment: 'happy-dom',
  },
});
