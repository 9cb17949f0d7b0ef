import { createApp } from 'vue';
import DraggablePomodoro from './DraggablePomodoro.vue';
import { floatingI18n } from '../main/messages.js';
createApp(DraggablePomodoro).use(floatingI18n).mount('#app');
